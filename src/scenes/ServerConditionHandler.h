#pragma once

#include <memory>
#include <string>

namespace engine {
class WebView;
}

// The app's answer to the four global server conditions (and to a failed
// download the app needs). One condition at a time: while one's box or
// action is under way, further codes are ignored; the guard is released once
// the action has completed (its scene change has taken place, or its box
// closed without one). The maintenance page keeps it until the app ends.
class ServerConditionHandler {
public:
    enum class State {
        Idle,
        Boxed,         // a condition's box is open
        ChangingScene, // its action asked for a scene change not yet made
        Maintenance,   // the maintenance page is up; held until the app ends
        Ending,        // the app was asked to end
    };

    static constexpr const char* kAppTooOldTitle = "新しいバージョンでないと動作しません";
    static constexpr const char* kAppTooOldMessage = "バージョンアップをお願いします";
    static constexpr const char* kDataTooOldTitle = "新しいデータでないと動作しません";
    static constexpr const char* kDataTooOldMessage = "データをダウンロードします";
    static constexpr const char* kNoConnectionTitle = "サーバーに接続できません";
    static constexpr const char* kEndAppMessage = "アプリを終了します";
    static constexpr const char* kCheckNetworkMessage = "ネットワーク接続を確認してください";
    static constexpr const char* kUnknownTitle = "不明なエラーです";
    static constexpr const char* kDownloadFailedTitle = "ファイルのダウンロードに失敗しました";
    static constexpr const char* kMaintenancePath = "/Index/maintenance";
    static constexpr const char* kExitCommand = "flwk:exit";

    // The callback registered with NetAPI (and called by the in-app pages).
    static void handle(int code);
    // A box, then the return sequence.
    static void downloadFailed();
    // Reset the global state; from the loading phase end the app, below the
    // take-over phase restart the content update, else go to the title.
    static void runReturnSequence();

    static State state();
    // Back to idle (tests, program exit).
    static void reset();

    // The maintenance page's reports (public so the page's logic can be
    // driven without a browser).
    static bool onMaintenanceShouldStart(engine::WebView& view, const std::string& url);
    static void onMaintenanceLoaded(engine::WebView& view, const std::string& url);

private:
    static void showBox(int code, const std::string& title, const std::string& message);
    static void onBoxClosed(int code);
    static void showMaintenancePage();
    static void changeSceneAndRelease(int phase);
    static void endApp();
};
