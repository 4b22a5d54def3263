// The web view's page. The palette is filled in by the server from the
// terminal's colours, so both show the same RGB.
#include "platform/web/web_page.h"

namespace dimoria::platform {

// The ids are the contract with the style sheet and the script, which find elements by them, so a
// renamed id must change in all three. The level table, the player rows and the key rows are empty
// here and filled by the script. The pad starts hidden and is shown only after the token check.
// The master slider is fixed markup, because each frame sets its value even while the pad is
// hidden. `defer` runs the script after the document is parsed. The text must not contain the raw
// string's closing sequence.
const char kWebPageHtml[] = R"dimoria(<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Dimoria</title>
<link rel="stylesheet" href="/app.css">
<script src="/app.js" defer></script>
</head>
<body>
<header>
  <span id="title">Dimoria</span>
  <span id="hold" class="ok">OK</span>
  <span id="gm">GM 100%</span>
  <span id="fault" hidden></span>
  <span id="link">...</span>
  <label>Token <input id="token" type="password" autocomplete="off" size="18"></label>
  <span id="token-state"></span>
</header>
<main>
  <section id="screen-box"><div id="screen" aria-label="console screen"></div></section>
  <section id="side">
    <div id="levels-head">
      <button id="view-dmx" class="on" type="button">DMX 512</button>
      <button id="view-control" type="button">Control 300</button>
      <label>Levels <select id="level-format">
        <option value="console" selected>as the console</option>
        <option value="percent">percent</option>
        <option value="steps">0-255</option>
      </select></label>
    </div>
    <table id="levels" aria-label="levels"></table>
    <table id="players"><thead><tr><th>P</th><th>State</th><th>Time</th><th>Cue</th></tr></thead><tbody></tbody></table>
  </section>
</main>
<section id="pad" hidden>
  <div class="row" id="fkeys"></div>
  <div class="row">
    <label><input type="checkbox" id="mod-shift"> Shift</label>
    <label><input type="checkbox" id="mod-ctrl"> Ctrl</label>
    <label><input type="checkbox" id="mod-alt"> Alt</label>
  </div>
  <div class="row" id="navkeys"></div>
  <div class="row" id="charkeys"></div>
  <div class="row" id="showkeys">
    <label>Master <input id="master" type="range" min="0" max="100" value="100"></label>
  </div>
</section>
</body>
</html>
)dimoria";

// Screen rows are 80ch wide and clipped, and each run is an inline block whose width the script
// sets in ch, so a glyph of odd width cannot shift the runs after it. Row and run height repeat
// the line height of 1.15 and should change together with it. In a level cell the bar `i` grows
// from the bottom and the number `b` is positioned too, so it paints over the bar. The classes ok,
// held, on, zero and refused are set by the script, and key-go is an id it gives to a button.
const char kWebPageCss[] =
    R"dimoria(body { margin: 0; background: #111; color: #ddd; font-family: sans-serif; }
header { display: flex; gap: 1em; align-items: center; padding: 4px 8px; background: #222; }
#title { font-weight: bold; }
#key-go { background: #2a2; font-weight: bold; min-width: 5em; }
#hold.ok { color: #6f6; } #hold.held { color: #fff; background: #c00; padding: 0 4px; }
main { display: flex; flex-wrap: wrap; gap: 8px; padding: 8px; }
#screen { font-family: monospace; font-size: 14px; line-height: 1.15; white-space: pre; display: inline-block; background: #000; }
#screen .r { height: 1.15em; width: 80ch; overflow: hidden; white-space: nowrap; }
#screen span { display: inline-block; overflow: hidden; white-space: pre; vertical-align: top; height: 1.15em; }
#side { flex: 1; min-width: 280px; }
#fault { color: #fff; background: #c00; padding: 0 4px; font-weight: bold; }
#token-state.refused { color: #f66; }
#levels { border-collapse: separate; border-spacing: 1px; font-family: monospace; font-size: 11px; }
#levels th { color: #9cf; font-weight: normal; padding: 0 3px; text-align: right; }
#levels td { background: #222; position: relative; height: 16px; min-width: 2.4em; text-align: center; padding: 0; }
#levels td i { position: absolute; left: 0; right: 0; bottom: 0; background: #c80; }
#levels td b { position: relative; font-weight: normal; }
#levels td.zero b { color: #58f; }
#levels-head button.on { background: #c80; }
#players { border-collapse: collapse; margin-top: 8px; font-family: monospace; font-size: 12px; }
#players td, #players th { padding: 0 6px; border-bottom: 1px solid #333; }
#pad { padding: 8px; }
#pad .row { display: flex; flex-wrap: wrap; gap: 4px; margin: 4px 0; }
#pad button { min-width: 3em; min-height: 2.4em; }
)dimoria";

// stream() keeps one request open and collects text until a blank line ends an event, since a read
// may stop anywhere; the decoder's stream mode holds back split UTF-8 characters. It retries 2 s
// after a refusal and 1 s after a break. checkToken() aborts the request, so the loop reconnects
// with the new token. show() keeps the last frame, so a view change redraws at once. padBuilt
// prevents duplicate buttons and listeners. Level 128 is 50 percent; 12345 tenths show as
// 00:20:34.5. Shift wins over Ctrl and Ctrl over Alt for function keys: F1 is 0x3B00, with Shift
// 0x5400.
const char kWebPageJs[] = R"dimoria("use strict";
// The console's 16 text colours.
const PALETTE = __PALETTE__;
const STATES = ["Ready", "Run", "Pause", "End", "Over"];
let view = "dmx";
let last = null;
let streamAbort = null;
let padBuilt = false;

function tokenHeader() {
  const t = document.getElementById("token").value;
  return t ? { "X-Dimoria-Token": t } : {};
}

// The console's level texts: percent as two characters (".." for 0 %, "FF"
// for 100 %), or the level 0-255 ("..." for 0).
function levelText(v, percent) {
  if (percent) {
    const p = Math.floor(v / 255 * 100 + 0.5);
    return p === 0 ? ".." : p >= 100 ? "FF" : String(p).padStart(2, "0");
  }
  return v === 0 ? "..." : String(v);
}

function usePercent(frame) {
  const chosen = document.getElementById("level-format").value;
  if (chosen === "console") return frame.levels !== "steps";
  return chosen === "percent";
}

function drawScreen(rows) {
  const screen = document.getElementById("screen");
  if (screen.childElementCount !== rows.length) {
    screen.textContent = "";
    for (let y = 0; y < rows.length; ++y) {
      const r = document.createElement("div");
      r.className = "r";
      screen.appendChild(r);
    }
  }
  rows.forEach((runs, y) => {
    const r = screen.children[y];
    r.textContent = "";
    for (const [x, cells, attr, text] of runs) {
      const s = document.createElement("span");
      s.style.width = cells + "ch";
      s.style.color = PALETTE[attr & 15];
      s.style.background = PALETTE[(attr >> 4) & 15];
      s.dataset.x = x;
      s.textContent = text;
      r.appendChild(s);
    }
  });
}

// A grid numbered as the console numbers its own: each row starts with the
// number of the cells before it, each column heads with +1, +2 ...; row
// plus column is the channel.
function buildGrid(box, count, cols) {
  box.textContent = "";
  const head = document.createElement("tr");
  head.appendChild(document.createElement("th"));
  for (let c = 1; c <= cols; ++c) {
    const th = document.createElement("th");
    th.textContent = "+" + c;
    head.appendChild(th);
  }
  box.appendChild(head);
  for (let base = 0; base < count; base += cols) {
    const tr = document.createElement("tr");
    const th = document.createElement("th");
    th.textContent = base;
    tr.appendChild(th);
    for (let c = 0; c < cols && base + c < count; ++c) {
      const td = document.createElement("td");
      td.dataset.ch = base + c + 1;
      td.appendChild(document.createElement("i"));
      td.appendChild(document.createElement("b"));
      tr.appendChild(td);
    }
    box.appendChild(tr);
  }
  box.dataset.view = view;
  box.dataset.count = count;
}

function drawLevels(frame) {
  const values = view === "dmx" ? frame.dmx : frame.control;
  const box = document.getElementById("levels");
  if (box.dataset.view !== view || Number(box.dataset.count) !== values.length) {
    buildGrid(box, values.length, view === "dmx" ? 16 : 20);
  }
  const percent = usePercent(frame);
  const cells = box.querySelectorAll("td");
  values.forEach((v, i) => {
    const d = cells[i];
    d.firstChild.style.height = Math.round(v * 100 / 255) + "%";
    d.lastChild.textContent = levelText(v, percent);
    d.className = v === 0 ? "zero" : "";
    d.dataset.level = v;
  });
}

function drawPlayers(players) {
  const body = document.querySelector("#players tbody");
  if (body.childElementCount !== players.length) {
    body.textContent = "";
    players.forEach(() => {
      const tr = document.createElement("tr");
      for (let c = 0; c < 4; ++c) tr.appendChild(document.createElement("td"));
      body.appendChild(tr);
    });
  }
  players.forEach(([state, tenths, cue], p) => {
    const cells = body.children[p].children;
    const t = tenths;
    const time = String(Math.floor(t / 36000)).padStart(2, "0") + ":" +
                 String(Math.floor(t / 600) % 60).padStart(2, "0") + ":" +
                 String(Math.floor(t / 10) % 60).padStart(2, "0") + "." + (t % 10);
    cells[0].textContent = p + 1;
    cells[1].textContent = STATES[state] || "?";
    cells[2].textContent = time;
    cells[3].textContent = cue;
  });
}

function show(frame) {
  last = frame;
  if (frame.screen) drawScreen(frame.screen);
  drawLevels(frame);
  drawPlayers(frame.players);
  const hold = document.getElementById("hold");
  hold.textContent = frame.hold ? "HOLD" : "OK";
  hold.className = frame.hold ? "held" : "ok";
  const fault = document.getElementById("fault");
  fault.hidden = !frame.fault;
  fault.textContent = frame.fault || "";
  showMaster(frame.master);
}

// The grand master: shown in the header; the slider follows it unless it
// is being moved.
function showMaster(percent) {
  if (percent === undefined) return;
  document.getElementById("gm").textContent = "GM " + percent + "%";
  const slider = document.getElementById("master");
  if (document.activeElement !== slider) slider.value = percent;
}

// GO (Space) and BACK (Backspace) are keys like any other; the master
// slider sends its percentage when it is let go.
function buildShowKeys() {
  const row = document.getElementById("showkeys");
  const label = row.querySelector("label");
  button(row, "GO", () => sendKey(0x0020, 0), "key-go");
  button(row, "BACK", () => sendKey(0x0e08, 0), "key-back");
  row.appendChild(label);
  const slider = document.getElementById("master");
  slider.addEventListener("change", () =>
    fetch("/master", {
      method: "POST",
      headers: Object.assign({ "Content-Type": "application/x-www-form-urlencoded" }, tokenHeader()),
      body: "percent=" + slider.value,
    }));
}

// Server-sent events read through fetch, so the token travels in a header.
async function stream() {
  const link = document.getElementById("link");
  for (;;) {
    try {
      streamAbort = new AbortController();
      const response = await fetch("/events", { headers: tokenHeader(), cache: "no-store",
                                                signal: streamAbort.signal });
      if (!response.ok) {
        link.textContent = "view refused (" + response.status + ")";
        await new Promise((r) => setTimeout(r, 2000));
        continue;
      }
      link.textContent = "live";
      const reader = response.body.getReader();
      const decoder = new TextDecoder();
      let buffer = "";
      for (;;) {
        const { value, done } = await reader.read();
        if (done) break;
        buffer += decoder.decode(value, { stream: true });
        let end;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const event = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          if (event.startsWith("data: ")) show(JSON.parse(event.slice(6)));
        }
      }
    } catch (e) {
      // The console went away or restarted: try again.
    }
    link.textContent = "reconnecting";
    await new Promise((r) => setTimeout(r, 1000));
  }
}

function modifiers() {
  return (document.getElementById("mod-shift").checked ? 1 : 0) |
         (document.getElementById("mod-ctrl").checked ? 2 : 0) |
         (document.getElementById("mod-alt").checked ? 4 : 0);
}

// BIOS words: F1-F10 plain, Shift, Ctrl, Alt; the cursor block and the
// editing keys; characters as their byte.
function fKeyWord(n, mods) {
  if (mods & 1) return (0x53 + n) << 8;
  if (mods & 2) return (0x5d + n) << 8;
  if (mods & 4) return (0x67 + n) << 8;
  return (0x3a + n) << 8;
}

async function sendKey(word, mods) {
  await fetch("/key", {
    method: "POST",
    headers: Object.assign({ "Content-Type": "application/x-www-form-urlencoded" }, tokenHeader()),
    body: "word=" + word + "&mods=" + mods,
  });
}

function button(parent, label, onClick, id) {
  const b = document.createElement("button");
  b.type = "button";
  b.textContent = label;
  if (id) b.id = id;
  b.addEventListener("click", onClick);
  parent.appendChild(b);
}

function buildPad() {
  const f = document.getElementById("fkeys");
  for (let n = 1; n <= 10; ++n) {
    button(f, "F" + n, () => sendKey(fKeyWord(n, modifiers()), modifiers()), "key-f" + n);
  }
  const nav = document.getElementById("navkeys");
  const keys = [["Esc", 0x011b], ["Tab", 0x0f09], ["Enter", 0x1c0d], ["BS", 0x0e08],
                ["Del", 0x5300], ["Ins", 0x5200], ["\u2190", 0x4b00], ["\u2191", 0x4800],
                ["\u2193", 0x5000], ["\u2192", 0x4d00], ["PgUp", 0x4900], ["PgDn", 0x5100],
                ["Home", 0x4700], ["End", 0x4f00]];
  for (const [label, word] of keys) {
    button(nav, label, () => sendKey(word, modifiers() & 1), "key-" + label.toLowerCase());
  }
  const chars = document.getElementById("charkeys");
  for (const c of "0123456789.abcdefghijklmnopqrstuvwxyz") {
    button(chars, c, () => sendKey(c.charCodeAt(0), 0), "key-c" + c);
  }
}

document.addEventListener("DOMContentLoaded", async () => {
  document.getElementById("view-dmx").addEventListener("click", () => {
    view = "dmx";
    document.getElementById("view-dmx").className = "on";
    document.getElementById("view-control").className = "";
    document.getElementById("levels").textContent = "";
    if (last) drawLevels(last);
  });
  document.getElementById("view-control").addEventListener("click", () => {
    view = "control";
    document.getElementById("view-control").className = "on";
    document.getElementById("view-dmx").className = "";
    document.getElementById("levels").textContent = "";
    if (last) drawLevels(last);
  });
  document.getElementById("level-format").addEventListener("change", () => {
    if (last) drawLevels(last);
  });
  const token = document.getElementById("token");
  token.addEventListener("change", checkToken);
  token.addEventListener("keydown", (e) => { if (e.key === "Enter") checkToken(); });
  stream();
});

// The key pad only for a token the console took, and only when it allows
// keys; the live view starts again with the new token.
async function checkToken() {
  const state = document.getElementById("token-state");
  const pad = document.getElementById("pad");
  pad.hidden = true;
  state.textContent = "";
  state.className = "";
  if (streamAbort) streamAbort.abort();
  if (!document.getElementById("token").value) return;
  try {
    const response = await fetch("/info", { headers: tokenHeader(), cache: "no-store" });
    if (!response.ok) {
      state.textContent = "token refused";
      state.className = "refused";
      return;
    }
    const info = await response.json();
    if (info.access !== "full") return;
    state.textContent = info.keys ? "keys on" : "view only (keys are off)";
    if (!info.keys) return;
    if (!padBuilt) {
      buildPad();
      buildShowKeys();
      padBuilt = true;
    }
    pad.hidden = false;
  } catch (e) {
    // The console is away; the pad stays hidden.
  }
}
)dimoria";

}  // namespace dimoria::platform
