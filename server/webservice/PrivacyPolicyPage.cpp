/*
 * Builds the policy page as one string from two fixed pieces of HTML with a contact sentence
 * between them. Html copies the first piece, puts the retention periods in place of their
 * placeholder words, adds the contact sentence and closes with the second piece. The periods come
 * from the constants in WebServiceRoutes that its delete statements also use, so the stated and
 * the applied limits change together. Nothing is kept between calls.
 */
#include "webservice/PrivacyPolicyPage.h"

#include "webservice/WebServiceRoutes.h"

namespace server {
namespace {

// RESOLVED_DAYS (twice) and IDLE_DAYS (once) are placeholders that Html replaces, so those words
// must not appear here in any other sense, and a renamed placeholder must be renamed in Html too.
// The other periods, such as the 30 days for sessions and logs, are plain text and have to be
// edited by hand. The piece ends inside an open paragraph, which the contact sentence continues
// and kTail closes.
constexpr const char* kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Velquor — privacy policy</title>
<style>
  :root { color-scheme: light; }
  body { margin: 0; background: #f4f1fa; color: #1f1a2e;
         font: 17px/1.6 "Lato", "Helvetica Neue", Arial, sans-serif; }
  main { max-width: 46rem; margin: 0 auto; padding: 2.5rem 1.5rem 4rem; background: #fff;
         min-height: 100vh; box-sizing: border-box; box-shadow: 0 0 2rem rgba(60, 30, 110, .08); }
  h1 { margin: 0 0 .25rem; font-size: 2rem; color: #3b1f73; }
  h2 { margin: 2.2rem 0 .6rem; font-size: 1.25rem; color: #3b1f73;
       border-bottom: 2px solid #e6def5; padding-bottom: .3rem; }
  p.lead { color: #5a5270; margin-top: 0; }
  table { width: 100%; border-collapse: collapse; margin: .8rem 0; font-size: .95rem; }
  th, td { text-align: left; vertical-align: top; padding: .55rem .6rem;
           border-bottom: 1px solid #e6def5; }
  th { background: #f4f1fa; color: #3b1f73; }
  code { background: #f4f1fa; padding: 0 .25rem; border-radius: 3px; }
  a { color: #5b2fb3; }
  footer { margin-top: 3rem; color: #7a7290; font-size: .9rem; }
</style>
</head>
<body>
<main>
<h1>Privacy policy</h1>
<p class="lead">Velquor is a quiz-show trivia game. This page says what the game and its own
server keep about you, why, for how long, and how to have it deleted.</p>

<h2>The short version</h2>
<p>The game plays fully offline. It sends anything about you to its server only when you report
a question, suggest one, sign in to the games service, or share your rating. We do not sell
data, we do not build advertising profiles on our server, and we keep each thing only as long
as it has a use.</p>

<h2>What is kept, why, and for how long</h2>
<table>
<tr><th>What</th><th>Why</th><th>How long</th></tr>
<tr><td><b>On your device</b>: your progress, money, level, settings, bought avatars and
skins, and the answers you have seen.</td>
<td>So the game remembers where you are.</td>
<td>Until you delete the game's data or uninstall it. It never leaves the device unless you
sign in to a cloud backup.</td></tr>
<tr><td><b>Question reports</b>: your comment, the question's number, the language edition
and the game's report version.</td>
<td>So a moderator can fix a wrong or badly worded question.</td>
<td>Until a moderator marks it fixed or rejected, then RESOLVED_DAYS days.</td></tr>
<tr><td><b>Suggested questions</b>: the question and the four answers you typed, and the
edition.</td>
<td>So a moderator can add good questions to the game.</td>
<td>Until a moderator decides on it, then RESOLVED_DAYS days. An accepted question becomes
part of the game without your name.</td></tr>
<tr><td><b>Rating</b>: your games-service player id, nickname, experience, money won, wallet
and level, and when you last uploaded them.</td>
<td>For the rating boards. Others can see your nickname, money won, level and experience, and
the day of your last upload. Your wallet and your player id are never shown in the lists.</td>
<td>As long as you keep uploading; a rating not updated for IDLE_DAYS days is deleted.</td></tr>
<tr><td><b>Accounts</b>: a player account id made for your device or sign-in, your display
name and avatar, backed-up totals and duel statistics, and the games-service sign-in.</td>
<td>For the cloud backup of your totals, the weekly duel leaderboard, achievements and
leaderboards.</td>
<td>Until you ask us to delete them. A sign-in session ends 30 days after it began; only a
one-way hash of its token is stored.</td></tr>
<tr><td><b>Push ids</b>: the id your device's push service gives the game, and the reminders
scheduled for it.</td>
<td>To send the reminders you agreed to (daily reward, bonus spins).</td>
<td>Until you withdraw consent, turn notifications off, or uninstall the game.</td></tr>
<tr><td><b>Server logs</b>: for each request the method, path, status, time taken and
network address.</td>
<td>To keep the service running and to find faults and abuse. No token, password or message
text is written to a log.</td>
<td>At most 30 days: the machine that runs the server rotates them away.</td></tr>
</table>

<h2>What is not kept</h2>
<p>Your comments and suggestions carry no account or device id: a report cannot be traced
back to you by the server. The server keeps no location and no contacts.</p>

<h2>Advertising</h2>
<p>Where the game shows ads, it asks for your consent first where the law requires it. Without
consent, ads are not personalised. The ad and crash partners named on the consent screen
handle their data under their own policies.</p>

<h2>Your rights and deletion</h2>
<p>You can ask to see, correct or delete what we keep about you, or to stop a use of it.
)";

// Starts in the middle of the paragraph kHead leaves open and closes it, then closes main, body
// and html. Html adds this piece after the replacements, so a placeholder word written here would
// reach the reader unchanged.
constexpr const char* kTail = R"(
Tell us your nickname or player id so we can find your data; we answer within 30 days and
delete from backups on their next rotation. Question reports and suggestions carry nothing that
links them to you, so they can only be found by their text.</p>

<h2>Children</h2>
<p>The game is for a general audience and asks for no more than the above.</p>

<h2>Changes</h2>
<p>When this policy changes, the new version is published here before it takes effect.</p>

<footer>Velquor — privacy policy</footer>
</main>
</body>
</html>
)";

// Replaces each occurrence in place, from left to right. The search word must not be empty,
// because find would then match at the position after each insertion and the loop would keep
// growing the text.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the search word
    // is not replaced again. With "90" put in at position 100, the next search starts at 102.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

// Turns the five characters that have a meaning in HTML into entities, so the text is shown as
// written, both between tags and inside a quoted attribute. Working byte by byte does not harm
// UTF-8, since the bytes of a multi-byte character are all above the ASCII range and pass through
// the default case.
std::string PrivacyPolicyPage::Escape(const std::string& text) {
    std::string out;
    // Each input character is looked at once and the result goes to a separate string, so the
    // ampersand of an entity just written is not escaped again: a&b becomes a&amp;b.
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string PrivacyPolicyPage::Html(const std::string& contact) {
    std::string page = kHead;
    // The replacements come before the contact is added, so a contact that happens to contain a
    // placeholder word stays as it was set.
    ReplaceAll(page, "RESOLVED_DAYS", std::to_string(WebServiceRoutes::kResolvedKeepDays));
    ReplaceAll(page, "IDLE_DAYS", std::to_string(WebServiceRoutes::kIdleRatingKeepDays));
    // The contact is a setting, not fixed HTML, and has to be escaped before it is put between
    // tags.
    if (contact.empty())
        page += "Write to the support address shown on the game's store page.";
    else
        page += "Write to <b>" + Escape(contact) + "</b>.";
    page += kTail;
    return page;
}

}  // namespace server
