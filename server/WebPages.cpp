/*
 * Builds the HTML pages of the app's web view as complete strings. Each page is put together from
 * fixed markup and handed to one shared frame, which adds the head and the style sheet. Text that
 * comes from a caller or from the master data goes through the escaping step before it is joined
 * to the markup. The news page also carries links and a small script that send commands to the app
 * by navigating to "flwk:" addresses.
 */
#include "server/WebPages.h"

namespace server {

namespace {
// Both arguments are inserted as they are, so a caller must escape outside text first. The style
// rule "a.back+h1" applies only when the heading directly follows the fixed back link; it pushes
// the heading down so that the link does not cover it.
std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" +
           title +
           "</title><style>"
           "body{margin:0;padding:24px;background:#ffe9e9;color:#402020;font-family:sans-serif}"
           "h1{font-size:1.3em}a.button{display:block;margin:24px auto;padding:12px;max-width:240px;"
           "text-align:center;background:#ff5574;color:#fff;border-radius:8px;text-decoration:none}"
           ".date{color:#806060;font-size:.9em}"
           "a.back{position:fixed;top:10px;left:10px;width:80px;height:44px;line-height:44px;"
           "text-align:center;background:#d04070;color:#fff;border-radius:8px;text-decoration:none}"
           "a.back+h1{margin-top:56px}.sound a{display:inline-block;margin:6px 8px 6px 0;color:#d04070}"
           "</style></head><body>" +
           body + "</body></html>\n";
}
} // namespace

// One pass over the input means that the "&" of a freshly written entity is not escaped again:
// "a<b" becomes "a&lt;b". A line break turns into a "<br>" tag, so the result is meant for page
// text.
std::string WebPages::escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\n': out += "<br>"; break;
        default: out += c;
        }
    }
    return out;
}

std::string WebPages::dummy() {
    return page("", "");
}

std::string WebPages::maintenance() {
    return page("メンテナンス中",
                "<h1>メンテナンス中です</h1>"
                "<p>ただいまメンテナンスを行っております。終了までしばらくお待ちください。</p>"
                "<a class=\"button\" href=\"flwk:exit\">アプリを終了する</a>");
}

std::string WebPages::store() {
    return page("アプリの更新", "<h1>新しいバージョンがあります</h1>"
                                "<p>アプリを更新してから遊んでください。</p>");
}

std::string WebPages::inquiry(const std::string& device) {
    // An encoded id is short; anything longer is not one and is not echoed.
    constexpr size_t kMaxDevice = 64;
    // The limit counts bytes before escaping: 64 pass, 65 leave the number blank while the rest of
    // the page stays the same.
    const std::string shown = device.size() <= kMaxDevice ? escapeHtml(device) : std::string();
    return page("お問い合わせ", "<h1>お問い合わせ</h1>"
                                "<p>ご意見・不具合のご報告はこちらのページで受け付けています。</p>"
                                "<p class=\"date\">お問い合わせ番号: " +
                                    shown + "</p>");
}

std::string WebPages::newsDetail(const MasterData& master, int newsId, const std::string& now) {
    // The page speaks to the app only through "flwk:" addresses, which the
    // app takes as commands and never loads. The way back stays at the top
    // of the screen whatever the length of the text.
    const char* top = "<a class=\"back\" href=\"flwk:return\">戻る</a>";
    const char* back = "<a class=\"button\" href=\"flwk:return\">戻る</a>";
    auto it = master.news().find(newsId);
    // The end test must come first, since the other tests read the entry. The times are compared
    // as text, which gives the right order only if they share one fixed-width format with the
    // largest unit first. The start belongs to the period and the end does not.
    if (it == master.news().end() || !it->second.enabled || now < it->second.startTime ||
        now >= it->second.endTime)
        return page("お知らせ", std::string(top) + "<h1>お知らせが見つかりません</h1>" + back);
    const MasterNews& news = it->second;
    const std::string sound =
        "<p class=\"sound\"><a href=\"flwk:play_bgm_501\">音楽を流す</a> "
        "<a href=\"flwk:stop_bgm\">音楽を止める</a> <a href=\"flwk:play_se_3\">ベルを鳴らす</a> "
        "<a href=\"#\" onclick=\"location.href='flwk:invisible';"
        "setTimeout(function(){location.href='flwk:visible';},1000);return false;\">一瞬隠す</a></p>";
    // The page greets the reader with the bell once it has loaded.
    const char* greeting =
        "<script>window.addEventListener('load',function(){location.href='flwk:play_se_3';});</script>";
    // The title, date, caption and description are escaped; the sound links, back link and script
    // are markup and must be joined unescaped.
    return page(escapeHtml(news.titleName),
                std::string(top) + "<h1>" + escapeHtml(news.titleName) + "</h1><p class=\"date\">" +
                    escapeHtml(news.date) + "</p><p>" + escapeHtml(news.caption) + "</p><div>" +
                    escapeHtml(news.description) + "</div>" + sound + back + greeting);
}

} // namespace server
