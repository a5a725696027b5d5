/*
 * Stands a subclassed Win32 edit control in for a real page and reports page loads without loading
 * a document. The factory builds the page, whose constructor creates the control and navigates to
 * the configured address. Enter in the control reaches edit_proc(), which navigates to the typed
 * text. navigate() stores the address and posts the started and finished events to the message
 * loop.
 */
#include "shell/backend/win32/stand_in_page.h"

#include <memory>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

constexpr wchar_t kEditProperty[] = L"VelkarisStandInPage";

class StandInPage final : public Page {
 public:
  explicit StandInPage(const PageContext& context)
      : label_(context.label), sink_(*context.sink), loop_(*context.loop) {
    url_ = context.setup->config->url.href();
    edit_ = CreateWindowExW(0, L"EDIT", widen(url_).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0, 0, 0,
                            context.parent, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (edit_ != nullptr) {
      // The property goes in before the procedure is swapped: edit_proc() finds the page through
      // it, and while it is missing falls back to DefWindowProcW instead of the control's own
      // procedure.
      SetPropW(edit_, kEditProperty, this);
      original_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
          edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StandInPage::edit_proc)));
    }
    navigate(url_);
  }
  ~StandInPage() override {
    if (edit_ != nullptr) {
      RemovePropW(edit_, kEditProperty);
      SetWindowLongPtrW(edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_proc_));
    }
  }

  bool created() const { return edit_ != nullptr; }

  void resize(const RECT& client) override {
    MoveWindow(edit_, 0, 0, client.right - client.left, 24, TRUE);
  }
  void focus() override { SetFocus(edit_); }
  Result<void> eval(std::string_view) override { return success(); }
  Result<std::string> url() override { return url_; }
  Result<void> with_native(const std::function<void(NativeWebView&)>&) override {
    return make_error("this build has no web view");
  }

 private:
  static LRESULT CALLBACK edit_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = static_cast<StandInPage*>(GetPropW(hwnd, kEditProperty));
    if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
    if (message == WM_CHAR && wparam == L'\r') {
      const int length = GetWindowTextLengthW(hwnd);
      // One extra character leaves room for the terminator GetWindowTextW writes: 5 characters of
      // text need a buffer of 6, cut back to 5 afterwards.
      std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
      GetWindowTextW(hwnd, text.data(), length + 1);
      text.resize(static_cast<std::size_t>(length));
      self->navigate(narrow(text));
      // Enter is kept from the edit control; its own procedure gets the other messages, below.
      return 0;
    }
    return CallWindowProcW(self->original_proc_, hwnd, message, wparam, lparam);
  }

  void navigate(std::string url) {
    url_ = std::move(url);
    // Like a web view's, the notifications come from the loop, after the call that navigated;
    // none comes once the page is gone with its window.
    loop_.post(
        [alive = std::weak_ptr<const bool>(alive_), sink = &sink_, label = label_, url = url_] {
          // The label and address are copies, so two navigations made before the loop runs each
          // report their own address.
          if (alive.expired()) return;
          sink->page_load(label, PageLoadEvent{url, PageLoadStage::kStarted});
          sink->page_load(label, PageLoadEvent{url, PageLoadStage::kFinished});
        });
  }

  std::string label_;
  EventSink& sink_;
  MessageLoop& loop_;
  std::string url_;
  HWND edit_ = nullptr;
  WNDPROC original_proc_ = nullptr;
  // Lives as long as the page: what the loop runs for it later checks it first.
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace

Result<std::unique_ptr<Page>> create_stand_in_page(const PageContext& context) {
  auto page = std::make_unique<StandInPage>(context);
  // On failure the page is destroyed here, so the load its constructor posted finds `alive`
  // expired and reports nothing.
  if (!page->created()) return make_error("cannot create the stand-in page");
  return std::unique_ptr<Page>(std::move(page));
}

}  // namespace velkaris::shell::win32
