// The words the shell shows the player for the game: the dialogs that end a start, the pages
// it puts in place of a page, the labels it gives the desktop. make_context() hands them to the
// shell in the configuration (shell::Texts); the shell has no words of its own. Placeholders in
// braces ("{folder}") are filled in by the shell, as shell/common/texts.h says of each text.
#pragma once

#include <string_view>

namespace velkaris::client {

// Ends the program in the dialogs that end a start.
inline constexpr std::string_view kQuitButton = "退出";

// A profile folder that keeps nothing: Chinese, with English beside.
inline constexpr std::string_view kUnusableProfileMessage =
    "无法使用游戏数据文件夹：\n"
    "{folder}\n"
    "原因：{reason}\n\n"
    "Velkaris 在这个文件夹里保存登录信息和游戏设置。请确认它可以写入、"
    "磁盘没有满，然后重新启动 Velkaris。\n\n"
    "The game data folder cannot be used:\n"
    "{folder}\n"
    "Reason: {reason}\n"
    "Velkaris keeps your login and game settings there. Make sure it is "
    "writable and the disk is not full, then start Velkaris again.";

// The page in place of a page that keeps crashing, and its button.
inline constexpr std::string_view kCrashPageMessage = "页面多次意外退出，已停止自动重新加载。";
inline constexpr std::string_view kCrashPageReloadButton = "重新加载";

// The page in place of a page that could not be loaded: what happened, in the player's words.
inline constexpr std::string_view kNoConnectionTitle = "网络未连接";
inline constexpr std::string_view kNoConnectionText =
    "这台电脑现在没有连接到网络。请检查网线或无线网络。";
inline constexpr std::string_view kNoAnswerTitle = "游戏服务器没有响应";
inline constexpr std::string_view kNoAnswerText =
    "无法连接到游戏服务器，服务器可能正在维护或暂时无法访问。";
inline constexpr std::string_view kNotSecureTitle = "连接不安全";
inline constexpr std::string_view kNotSecureText =
    "这个网站的安全证书无法验证，连接可能被他人截取。为了保护你的账号，Velkaris 不会打开这个网站。"
    "如果问题一直存在，请联系客服。";
inline constexpr std::string_view kLoadFailedTitle = "页面加载失败";
inline constexpr std::string_view kLoadFailedText = "页面没有能够加载完成。";
inline constexpr std::string_view kLoadRetrying =
    "游戏会自动重新连接，也可以点击下面的按钮立即重新加载。";
inline constexpr std::string_view kLoadFailedReloadButton = "重新加载";

// Linux: the click on a notification itself, on desktops that list it.
inline constexpr std::string_view kNotificationDefaultAction = "打开";

// Windows: why the game window cannot have its web view.
inline constexpr std::string_view kRuntimeNotInstalledInstruction =
    "需要安装 Microsoft Edge WebView2 运行时";
inline constexpr std::string_view kRuntimeNotInstalledText =
    "Velkaris 使用 Microsoft Edge WebView2 运行时显示游戏，但在这台电脑上无法使用它。\n"
    "请从下载页面安装“常青版” WebView2 运行时，然后重新启动 Velkaris。";
inline constexpr std::string_view kRuntimeTooOldInstruction =
    "Microsoft Edge WebView2 运行时版本过旧";
inline constexpr std::string_view kRuntimeTooOldText =
    "这台电脑上的 WebView2 运行时版本太旧，Velkaris 需要 {version} 或更新的版本。\n"
    "请从下载页面安装最新的“常青版” WebView2 运行时，然后重新启动 Velkaris。\n"
    "(The installed WebView2 Runtime is too old: please update it.)";
inline constexpr std::string_view kRuntimeProfileUnwritableInstruction = "无法写入游戏数据文件夹";
inline constexpr std::string_view kRuntimeProfileUnwritableText =
    "Velkaris 无法在这个文件夹中保存数据：\n"
    "{folder}\n"
    "请确认你有权写入该文件夹，并且磁盘还有剩余空间，然后重新启动 Velkaris。\n"
    "(The data folder is not writable, or the disk is full.)";
inline constexpr std::string_view kRuntimeProfileInUseInstruction =
    "游戏数据文件夹正被另一个程序使用";
inline constexpr std::string_view kRuntimeProfileInUseText =
    "另一个程序正以不同的设置使用这个文件夹：\n"
    "{folder}\n"
    "请关闭其他正在运行的 Velkaris 或使用该文件夹的程序，然后重新启动 Velkaris。\n"
    "(Another process is using the data folder with different options.)";
inline constexpr std::string_view kRuntimeNoAnswerInstruction = "游戏画面启动超时";
inline constexpr std::string_view kRuntimeNoAnswerText =
    "Microsoft Edge WebView2 运行时在 {seconds} 秒内没有完成启动。\n"
    "请重新启动 Velkaris；如果问题仍然存在，请从下载页面重新安装“常青版” WebView2 运行时，"
    "或重新启动电脑后再试。\n"
    "(WebView2 did not finish starting within {seconds} seconds.)";
inline constexpr std::string_view kRuntimeEngineFailedInstruction = "无法启动游戏画面";
inline constexpr std::string_view kRuntimeEngineFailedText =
    "Microsoft Edge WebView2 运行时未能启动（错误代码 {error}）。\n"
    "请重新启动电脑后再试；如果问题仍然存在，请联系客服并告知该错误代码。\n"
    "(WebView2 failed to start: error {error}.)";
inline constexpr std::string_view kRuntimeUnknownFolder = "（未知）";
inline constexpr std::string_view kRuntimeFailureReason =
    "\n\n"
    "原因：{reason}";
inline constexpr std::string_view kRuntimeDownloadButton = "打开下载页面";

}  // namespace velkaris::client
