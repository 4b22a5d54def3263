/*
 * Shows a window of help lines, sixteen at a time, for a page that is no more than a list of entry
 * numbers. The entries of all pages share one table, filled on first use by converting the UTF-8
 * sources to Shift-JIS. showHelp looks up each visible number through helpEntry, and drawLine
 * picks the layout from the first character of the label. To change a text, edit the source line;
 * to change what a screen offers, edit its page.
 */
#include "ui/help.h"

#include <array>
#include <cstring>

#include "platform/text/sjis.h"
#include "ui/keys.h"
#include "ui/list_cursor.h"
#include "ui/window.h"
#include "ui/screen.h"

namespace dimoria::ui {
namespace {

struct Source {
  // Both the slot in the table and the number the pages refer to, so renumbering an entry means
  // changing each page that uses it. It has to be below kHelpEntries, since table() does not check
  // it. Unused numbers are allowed and show as a blank line.
  int n;
  // The first character selects the layout: a key label must therefore not begin with '*', '+' or
  // '-'.
  const char* label;  // UTF-8
  const char* text;
};

// Key lines, headings ("*"), notes ("+"), the separator ("-") and the
// blank line (empty label).
constexpr Source kSources[] = {
    {0, "-", ""},
    {1, "←,ctrl+S", "カーソルを左へ移動"},
    {2, "→,ctrl+D", "カーソルを右へ移動"},
    {3, "↑,ctrl+E", "カーソルを上へ移動"},
    {4, "↓,ctrl+X", "カーソルを下へ移動"},
    {5, "ctrl+A", "行の先頭へ移動"},
    {6, "ctrl+F", "行の末尾へ移動"},
    {7, "Home", "先頭へ移動"},
    {8, "End", "最後へ移動"},
    {9, "PageUp,ctrl+R", "前のページを表示"},
    {10, "PageDown,ctrl+C", "次のページを表示"},
    {11, "F", "レベルをFF(100%)にする"},
    {12, "Space", "レベルを0にする"},
    {13, "ESC", "メニューに戻る"},
    {14, "F1[ｼｰﾝNo.]", "編集するシーン番号を指定"},
    {15, "F2[ 名前 ]", "シーンの名前を入力"},
    {16, "F3[ 一覧 ]", "シーン一覧から選択"},
    {17, "F5[外入力]", "外部DMX入力を取り込む"},
    {18, "F7[ 複写 ]", "他のシーンから複写"},
    {19, "F9[表示換]", "表示モードの切り替え"},
    {20, "F1[ﾁｪｲｽNo]", "編集するチェイス番号を指定"},
    {21, "F2[ 名前 ]", "チェイスの名前を入力"},
    {22, "F3[ 一覧 ]", "チェイス一覧から選択"},
    {23, "F4[ ｼｰﾝ参]", "一覧からステップのシーンを選択"},
    {24, "F7[ 複写 ]", "他のチェイスから複写"},
    {25, "F8[ ｼｰﾝ編]", "ステップのシーンを編集"},
    {26, "F9[テスト]", "チェイスをテスト"},
    {27, "Delete", "ステップを削除"},
    {28, "Enter", "確定"},
    {29, "F5[ 削除 ]", "選んだシーンを削除"},
    {30, "F1[ｽﾃｯﾌﾟT]", "ステップタイムを入力"},
    {31, "F2[ ｸﾛｽT ]", "クロスタイムを入力"},
    {32, "F3[ ｶｰﾌﾞ ]", "フェードカーブを選択"},
    {33, "F5[ 開始 ]", "チェイスを開始"},
    {34, "F6[ 停止 ]", "チェイスを停止"},
    {35, "ESC", "前の画面に戻る"},
    {40, "F1[ ﾌﾟﾛ選]", "編集するプログラムを選択"},
    {41, "F2[ 複写 ]", "他のプログラムから複写"},
    {42, "F9[行挿入]", "カーソル位置に空行を挿入"},
    {43, "F10[行削除]", "カーソル行を削除"},
    {44, "10Key", "数字で値を入力"},
    {45, "F1[＋ｼﾌﾄ ]", "以降の時刻を後ろへずらす"},
    {46, "F2[－ｼﾌﾄ ]", "以降の時刻を前へずらす"},
    {47, "F4[逆ﾁｪｯｸ]", "シーンを使う行を検索"},
    {48, "F5[時取込]", "現在の時刻を取り込む"},
    {49, "F7[ソート]", "行を時刻順に並べ替え"},
    {50, "F1[ ｼｰﾝ  ]", "シーンの行にする"},
    {51, "F2[ ﾁｪｲｽ ]", "チェイスの行にする"},
    {52, "F3[その他]", "MIDI・外部機器の行にする"},
    {53, "F4[ ｺﾒﾝﾄ ]", "コメントの行にする"},
    {54, "F5[テスト]", "キューをテスト"},
    {55, "Shift+ F9[内容挿]", "項目を後ろへずらして挿入"},
    {56, "Shift+F10[内容削]", "項目を削除して詰める"},
    {57, "Delete", "タイプを空白キューにする"},
    {58, "F1[ﾊﾟｰﾄ A]", "パートAのシーンを入力"},
    {59, "F2[ﾊﾟｰﾄ B]", "パートBのシーンを入力"},
    {60, "F3[ﾊﾟｰﾄ C]", "パートCのシーンを入力"},
    {61, "A,B,C", "パートを選んで入力"},
    {62, "F1[ ﾉｰﾏﾙ ]", "ノーマルカーブ"},
    {63, "F2[Ａｶｰﾌﾞ]", "Aカーブ"},
    {64, "F3[Ｃｶｰﾌﾞ]", "Cカーブ"},
    {65, "F4[Ｓｶｰﾌﾞ]", "Sカーブ"},
    {66, "F5[重ｶｰﾌﾞ]", "重ねカーブ"},
    {67, "F4[ 検索 ]", "シーン番号で検索"},
    {68, "F4[ 検索 ]", "チェイス番号で検索"},
    {69, "F8[ﾁｪｲｽ編]", "チェイスを編集"},
    {70, "F1[セット]", "曜日をセット"},
    {71, "F2[クリア]", "曜日をクリア"},
    {72, "F3[ 全ｾｯﾄ]", "すべての曜日をセット"},
    {73, "F4[ 全ｸﾘｱ]", "すべての曜日をクリア"},
    {74, "F5[ソート]", "行を時刻順に並べ替え"},
    {75, "F9[行挿入]", "カーソル位置に空行を挿入"},
    {76, "F10[行削除]", "カーソル行を削除"},
    {77, "F1[無条件]", "範囲の指定をなくす"},
    {80, "Delete", "シーン番号を消去"},
    {81, "Delete", "チェイス番号を消去(ﾌｪｰﾄﾞｱｳﾄに)"},
    {87, "Shift+ F5[内ｸﾛｯｸ]", "内部クロック運転へ"},
    {92, "F1[ﾁｪｯｸON]", "チェック出力をONにする"},
    {93, "F2[ﾁｪｯｸOF]", "チェック出力をOFFにする"},
    {94, "F3[常時ON]", "常時フル出力にする"},
    {95, "F4[ 解除 ]", "パッチを解除"},
    {96, "F5[スルー]", "同じ番号のﾁｬﾝﾈﾙへパッチ"},
    {97, "F7[全解除]", "すべてのパッチを解除"},
    {98, "F1[ 入力 ]", "値を入力"},
    {99, "", ""},
    {100, "F5[ 逆順 ]", "ステップを逆順に並べる"},
    {101, "U", "レベルを1段上げる"},
    {102, "D", "レベルを1段下げる"},
    {107, "F4[表示換]", "表示を切り替え"},
    {108, "F5[ 前ｷｭｰ]", "前のキューを実行"},
    {109, "F6[ 次ｷｭｰ]", "次のキューを実行"},
    {110, "F8[元位置]", "元の行に戻る"},
    {111, "F10[ 暗転 ]", "全出力を暗転"},
    {112, "F6[外修正]", "外部入力を加えて修正"},
    {113, "H", "レベルを半分(50%)にする"},
    {114, "F4[ﾓｰﾄﾞ換]", "モードを切り替え"},
    {115, "F1[クロス]", "クロスフェードにする"},
    {116, "F2[カット]", "カットにする"},
    {117, "F4[No.+１]", "次の番号のシーンへ"},
    {118, "Shift+ F1[ｱﾝﾄﾞｩ-]", "直前の変更を取り消す"},
    {120, "*", "ファンクションキー・メニュー"},
    {121, "*", "カーソル移動、編集等のキー操作"},
    {125, "*", "トップメニュー"},
    {130, "F1[ ｼｰﾝ  ]", "シーンの編集"},
    {131, "F2[ ﾁｪｲｽ ]", "チェイスの編集"},
    {132, "F3[ ｷｭｰ  ]", "キュープログラムの編集"},
    {133, "F4[週ﾀｲﾏｰ]", "週間タイマーの編集"},
    {134, "F5[内ｸﾛｯｸ]", "内部クロックで運転"},
    {135, "F6[外ｸﾛｯｸ]", "外部クロック(タイムコード)で運転"},
    {137, "F8[週ﾀｲﾏｰ]", "週間タイマーで運転"},
    {138, "F9[ 設定 ]", "各種の設定"},
    {139, "+", "[ ｼｽﾃﾑ ]: 時刻、各種ｵﾌﾟｼｮﾝの設定"},
    {140, "+", "[パッチ]: DMX出力のパッチ"},
    {141, "+", "[Ch属性]: ﾁｬﾝﾈﾙ属性"},
    {142, "F10[その他]", "ディスク・印刷・初期化・終了"},
    {143, "+", "[ ﾃﾞｨｽｸ]: ﾌﾛｯﾋﾟｰへの保存・読み込み"},
    {144, "+", "[ 印刷 ]: データの印刷"},
    {146, "+", "[初期化]: データの削除・初期化"},
    {147, "+", "[ 終了 ]: Dimoriaを終了してDOSへ戻る"},
    {149, "F3[FD読込]", "フロッピーから読み込み"},
    {150, "F5[ 選択 ]", "範囲の始めを選択"},
    {151, "F6[ 確定 ]", "範囲を確定"},
    {152, "F7[切取り]", "範囲を切り取り"},
    {153, "F8[ 貼付 ]", "切り取った行を貼り付け"},
    {154, "Shift+ F9[ .挿入]", "項目を挿入"},
    {155, "Shift+F10[ .削除]", "項目を削除"},
    {156, "Shift+ F8[ ReNo.]", "番号を振り直す"},
    {157, "+", "[接点入]: 接点入力の動作設定"},
    {158, "+", "[出制限]: DMX512出力ﾁｬﾝﾈﾙの上限設定"},
    {168, "C", "ﾁｬﾝﾈﾙを指定してレベルを設定"},
    {169, "Alt+F10", "調光出力のホールド/解除"},
};

// The lambda runs once, on the first call, and later calls return the same array. References to
// its entries stay valid until the program ends.
const std::array<HelpEntry, kHelpEntries>& table() {
  static const std::array<HelpEntry, kHelpEntries> t = [] {
    std::array<HelpEntry, kHelpEntries> out{};
    for (const Source& src : kSources) {
      // A number listed twice would be copied over the first entry and could leave the end of a
      // longer text behind.
      HelpEntry& e = out[static_cast<std::size_t>(src.n)];
      const std::string& label = platform::sjis(src.label);
      const std::string& text = platform::sjis(src.text);
      // At most size - 1 bytes are copied. The array starts zeroed, so the last byte stays zero
      // and ends the string.
      std::memcpy(e.label, label.data(), std::min(label.size(), sizeof e.label - 1));
      std::memcpy(e.text, text.data(), std::min(text.size(), sizeof e.text - 1));
    }
    return out;
  }();
  return t;
}

// Each layout fills 55 columns, so a line covers whatever the previous page left in its row: 2 +
// 53 for a heading, 8 + 47 for a note and 17 + 2 + 36 for a key line. The print widths count
// bytes, which matches the screen because a double-byte character takes two cells.
void drawLine(TextScreen& s, const HelpEntry& e, int body) {
  s.setBackground(body);
  switch (e.label[0]) {
    case '\0': s.putSpaces(55); break;
    case '*':
      s.setTextStyle(0);
      s.print("  %-53s", e.text);
      break;
    case '+':
      s.setForeground(kLightCyan);
      s.print("        %-47s", e.text);
      break;
    case '-':
      s.setForeground(kBlue);
      for (int i = 0; i < 55; ++i) s.putChar('_');
      break;
    default:
      s.setForeground(kYellow);
      // Labels are set flush right, so the colons of all key lines stand in one column.
      s.print("%17s: ", e.label);
      s.setForeground(kWhite);
      s.print("%-36s", e.text);
      break;
  }
  s.setBackground(body);
}

}  // namespace

const HelpEntry& helpEntry(int n) {
  static const HelpEntry empty{};
  // An unknown number gives an entry with an empty label, which drawLine shows as a blank line.
  if (n < 0 || n >= kHelpEntries) return empty;
  return table()[static_cast<std::size_t>(n)];
}

void showHelp(TextScreen& s, const std::uint8_t* page) {
  // The first byte is the entry count and the entries follow it, hence the 1 + in the lookup
  // below.
  const int n = page[0];
  // Rows 4 to 21 less the frame leave 16 lines, the page step used throughout this function.
  Window w = createWindow("", kFrameScroll | kShadowByColour, 13, 4, 72, 21, kWhite, kBrown);
  // Of this cursor only top is used here, the index of the first visible entry; no line is marked
  // as chosen.
  ListCursor c = createListCursor(w, 2, 1, 1, 16, n, n);
  c.top = 0;
  // Saved before the window is drawn, so that restoreScreen brings back what lay under it.
  s.saveScreen();
  drawWindow(s, w);
  const auto draw = [&] {
    selectWindow(s, w);
    for (int i = 0; i < 16; ++i) {
      s.gotoXY(2, 1 + i);
      // The last page is usually short and its other rows must be blanked, or lines of the page
      // before would remain. The main menu has 22 entries: its second page shows 6 and clears 10
      // rows.
      if (c.top + i < n) {
        drawLine(s, helpEntry(page[1 + c.top + i]), w.bodyColour);
      } else {
        s.setBackground(w.bodyColour);
        s.putSpaces(55);
      }
    }
  };
  runKeys(s, draw, [&](std::uint16_t key) {
    if (key == kKeyEsc) return false;
    // top moves in whole pages and stays a multiple of 16, so going back cannot take it below 0.
    if (key == kKeyPgUp && c.top >= 16) c.top = static_cast<std::int16_t>(c.top - 16);
    // Goes on only if an entry is left to show: with 32 entries top moves from 0 to 16 and stays
    // there, as 32 is not below 32.
    if (key == kKeyPgDn && c.top + 16 < n) c.top = static_cast<std::int16_t>(c.top + 16);
    return true;
  });
  s.restoreScreen();
  destroyListCursor(c);
  destroyWindow(s, w);
}

// The cursor key lines that most pages end with. The list is expanded before HELP_PAGE counts its
// arguments, so it adds ten entries and not one. Entries are single bytes, which makes sizeof the
// count: kHelpSceneList becomes 13 followed by its 13 numbers. A number or a count above 255 does
// not compile.
#define KEYS_1_TO_10 1, 2, 3, 4, 5, 6, 7, 8, 9, 10
// A page: its entry count, then the entries.
#define HELP_PAGE(name, ...)                              \
  constexpr std::uint8_t name##Entries[] = {__VA_ARGS__}; \
  const std::uint8_t name[] = {sizeof(name##Entries), __VA_ARGS__};

// Order on a page is order on the screen, and a new screen starts after each sixteen entries, so
// an added line pushes the later ones across that border. Most pages have the heading 120, their
// function keys, then 121 and the cursor keys. In between, 99 gives a blank line and 0 a ruled
// one; both count as entries and can be used repeatedly.
HELP_PAGE(kHelpMainMenu, 125, 130, 131, 132, 133, 134, 137, 0, 138, 139, 140, 141, 158, 157, 0, 142,
          143, 144, 146, 147, 0, 169)
HELP_PAGE(kHelpSceneEditor, 120, 14, 15, 16, 117, 17, 112, 18, 19, 13, 169, 99, 121, 11, 113, 12,
          101, 102, 168, 0, KEYS_1_TO_10)
HELP_PAGE(kHelpChaseEditor, 120, 20, 21, 22, 23, 100, 24, 25, 26, 13, 169, 99, 121, 3, 4, 7, 8, 9,
          10, 27)
HELP_PAGE(kHelpChaseTest, 120, 30, 31, 32, 33, 34, 35, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpSceneList, 120, 29, 35, 169, 99, 121, 28, 3, 4, 7, 8, 9, 10)
HELP_PAGE(kHelpChaseList, 120, 169, 99, 121, 35, 28, 0, 3, 4, 7, 8, 9, 10)
HELP_PAGE(kHelpTimerDays, 120, 70, 71, 72, 73, 74, 75, 76, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpTimerRange, 120, 77, 74, 75, 76, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpTimerProgram, 120, 75, 76, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpTimerTime, 120, 134, 75, 76, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpContactProgram, 120, 169, 99, 121, 1, 2, 3, 4, 5, 6, 7, 8)
HELP_PAGE(kHelpContactStart, 120, 134, 169, 99, 121, 1, 2, 3, 4, 5, 6, 7, 8)
HELP_PAGE(kHelpPatch, 120, 92, 93, 94, 95, 96, 97, 169, 0, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpChannelAttributes, 120, 115, 116, 169, 0, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpCueTest, 120, 107, 108, 109, 110, 111, 169, 99, 121, KEYS_1_TO_10)

// The cue program editor's pages.
HELP_PAGE(kHelpCueNumber, 120, 40, 41, 149, 114, 150, 151, 152, 153, 42, 43, 118, 87, 156, 154, 155,
          13, 169, 99, 121, 44, 0, KEYS_1_TO_10)
HELP_PAGE(kHelpCueTime, 120, 45, 46, 47, 48, 49, 42, 43, 118, 87, 156, 154, 155, 13, 169, 99, 121,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueType, 120, 50, 51, 52, 53, 54, 42, 43, 118, 87, 55, 56, 13, 169, 99, 121, 57, 0,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueComment, 120, 98, 42, 43, 118, 87, 55, 56, 13, 169, 99, 121, 61, 0, KEYS_1_TO_10)
HELP_PAGE(kHelpCueValue, 120, 58, 59, 60, 54, 42, 43, 118, 87, 55, 56, 13, 169, 99, 121, 61, 0,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueSceneCurve, 120, 62, 63, 64, 65, 66, 42, 43, 118, 87, 55, 56, 169, 99, 121,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueChaseCurve, 120, 62, 63, 64, 65, 42, 43, 118, 87, 55, 56, 169, 99, 121,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueOther, 120, 54, 42, 43, 118, 87, 55, 56, 13, 169, 99, 121, KEYS_1_TO_10)
HELP_PAGE(kHelpCueSceneNumber, 120, 16, 67, 54, 25, 42, 43, 118, 87, 55, 56, 169, 99, 121, 80, 0,
          KEYS_1_TO_10)
HELP_PAGE(kHelpCueChaseNumber, 120, 22, 68, 54, 69, 42, 43, 118, 87, 55, 56, 169, 99, 121, 81, 0,
          KEYS_1_TO_10)

#undef HELP_PAGE
#undef KEYS_1_TO_10

}  // namespace dimoria::ui
