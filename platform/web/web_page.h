// The web view's page: HTML, style sheet and script, compiled in; nothing
// is served from disk and nothing is fetched from elsewhere.
#pragma once

namespace dimoria::platform {

extern const char kWebPageHtml[];
extern const char kWebPageCss[];
extern const char kWebPageJs[];

}  // namespace dimoria::platform
