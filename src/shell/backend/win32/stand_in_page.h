// A page without a web engine, for the smoke tests of the Windows build only (they run where
// no WebView2 runtime can be installed). It shows its address in an edit field; typing another
// address there and pressing Enter "navigates": the page-load notifications follow as a web
// view would send them. Scripts are accepted and ignored; there is no native web view.
#pragma once

#include "shell/backend/win32/page.h"

namespace velkaris::shell::win32 {

Result<std::unique_ptr<Page>> create_stand_in_page(const PageContext& context);

}  // namespace velkaris::shell::win32
