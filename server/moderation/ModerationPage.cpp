/*
 * Holds the moderation page as three texts built into the program, the HTML, its stylesheet and
 * its script, and hands each out as a view. The HTML loads the other two from
 * /admin/moderation.css and /admin/moderation.js, so they have to be served at those paths. In the
 * browser the script takes the admin token, reads reports and suggestions from /admin/api/ and
 * posts "fixed" or "rejected" back. Element ids, class names and the hidden attribute tie the
 * three texts together, so a name changed in one must change in the others.
 */
#include "moderation/ModerationPage.h"

namespace server {
namespace {

// The page starts signed out: "session" and "work" carry hidden, and showSignedIn in the script
// flips them against the login form. The script finds elements by id, and a missing one gives it
// null, which fails at first use. The values of the "state" options go to the server unchanged as
// the status to show, and the empty edition value stands for all editions. With defer the script
// runs after the page is parsed. The empty data: icon spares a favicon request. The status line is
// a polite live region, so screen readers announce what the script writes there.
constexpr std::string_view kHtml = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Velquor moderation</title>
<link rel="icon" href="data:,">
<link rel="stylesheet" href="/admin/moderation.css">
<script src="/admin/moderation.js" defer></script>
</head>
<body>
<header class="bar">
  <h1>Velquor moderation</h1>
  <form id="login" class="login" autocomplete="off">
    <label for="token">Admin token</label>
    <input id="token" type="password" spellcheck="false" required>
    <button type="submit" id="signin">Sign in</button>
  </form>
  <div id="session" class="session" hidden>
    <span>Signed in for this tab</span>
    <button type="button" id="signout" class="quiet">Sign out</button>
  </div>
</header>
<main>
  <p id="status" class="status" role="status" aria-live="polite">Enter the admin token to see
  the reports.</p>
  <section id="work" hidden>
    <div class="controls">
      <div class="tabs" role="group" aria-label="What to moderate">
        <button type="button" id="tab-reports" class="tab" aria-pressed="true">Reported
          questions <span class="badge" id="count-reports">0</span></button>
        <button type="button" id="tab-suggestions" class="tab" aria-pressed="false">Suggested
          questions <span class="badge" id="count-suggestions">0</span></button>
      </div>
      <div class="filters">
        <label for="edition">Edition</label>
        <select id="edition"><option value="">All editions</option></select>
        <label for="state">Showing</label>
        <select id="state">
          <option value="open">Open</option>
          <option value="fixed">Fixed</option>
          <option value="rejected">Rejected</option>
          <option value="all">Everything</option>
        </select>
        <button type="button" id="reload" class="quiet">Reload</button>
      </div>
    </div>
    <ul id="list" class="list"></ul>
    <p id="empty" class="empty" hidden>Nothing here.</p>
  </section>
</main>
</body>
</html>
)";

// The [hidden] rule needs its !important: .login and .session set display: flex, which beats the
// browser's own rule for the attribute, so hidden parts would show without it. The script uses the
// status word itself as a class, so "fixed" and "rejected" get their colours here, while "open"
// keeps the normal text colour. The chosen tab is drawn from aria-pressed, so its look and what a
// screen reader says come from one attribute. For comments, pre-wrap keeps line breaks, and
// overflow-wrap lets a long unbroken word wrap instead of widening the card.
constexpr std::string_view kCss = R"(:root {
  --ink: #1f1a2e; --muted: #6a6280; --line: #e3dcf0; --panel: #ffffff; --page: #f3f0f9;
  --brand: #3b1f73; --accent: #6a3fd0; --fixed: #1d7a46; --rejected: #b3261e;
  font: 16px/1.5 "Lato", "Helvetica Neue", Arial, sans-serif; color: var(--ink);
}
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 0; background: var(--page); }
.bar { display: flex; flex-wrap: wrap; align-items: center; gap: 1rem 2rem;
       padding: .9rem 1.5rem; background: var(--brand); color: #fff; }
.bar h1 { margin: 0; font-size: 1.3rem; letter-spacing: .02em; flex: 1 1 auto; }
.login, .session { display: flex; align-items: center; gap: .6rem; }
.login label { font-size: .9rem; }
.login input { width: 16rem; padding: .45rem .6rem; border: 0; border-radius: 6px;
               font: inherit; }
button { font: inherit; cursor: pointer; border-radius: 6px; padding: .45rem .9rem;
         border: 1px solid transparent; background: var(--accent); color: #fff; }
button:hover { filter: brightness(1.08); }
button:focus-visible, input:focus-visible, select:focus-visible {
  outline: 3px solid #f5c542; outline-offset: 2px; }
button.quiet { background: transparent; border-color: currentColor; color: inherit; }
button:disabled { opacity: .5; cursor: default; }
main { max-width: 64rem; margin: 0 auto; padding: 1.5rem; }
.status { margin: 0 0 1rem; color: var(--muted); }
.status.error { color: var(--rejected); font-weight: bold; }
.controls { display: flex; flex-wrap: wrap; justify-content: space-between; gap: 1rem;
            margin-bottom: 1rem; }
.tabs { display: flex; gap: .4rem; }
.tab { background: var(--panel); color: var(--brand); border-color: var(--line); }
.tab[aria-pressed="true"] { background: var(--brand); color: #fff; border-color: var(--brand); }
.badge { display: inline-block; min-width: 1.6rem; padding: 0 .4rem; margin-left: .3rem;
         border-radius: 1rem; background: rgba(0, 0, 0, .12); text-align: center;
         font-size: .85rem; }
.filters { display: flex; align-items: center; gap: .5rem; }
.filters select { font: inherit; padding: .4rem .5rem; border: 1px solid var(--line);
                  border-radius: 6px; background: var(--panel); }
.filters .quiet { color: var(--brand); }
.list { list-style: none; margin: 0; padding: 0; display: grid; gap: .8rem; }
.item { background: var(--panel); border: 1px solid var(--line); border-radius: 10px;
        padding: 1rem 1.2rem; box-shadow: 0 1px 3px rgba(40, 20, 80, .06); }
.item-head { display: flex; flex-wrap: wrap; align-items: baseline; gap: .4rem 1rem; }
.item h2 { margin: 0; font-size: 1.05rem; color: var(--brand); flex: 1 1 auto; }
.edition { font-weight: bold; font-size: .8rem; padding: .1rem .5rem; border-radius: 4px;
           background: #ece6f8; color: var(--brand); }
.count { color: var(--muted); font-size: .9rem; }
.state { font-size: .8rem; font-weight: bold; text-transform: uppercase; letter-spacing: .04em; }
.state.fixed { color: var(--fixed); } .state.rejected { color: var(--rejected); }
.comments { margin: .7rem 0 0; padding-left: 1.1rem; }
.comments li { margin: .2rem 0; white-space: pre-wrap; overflow-wrap: anywhere; }
.comments .when { color: var(--muted); font-size: .85rem; margin-left: .4rem; }
.answers { display: grid; grid-template-columns: repeat(auto-fit, minmax(12rem, 1fr));
           gap: .4rem; margin: .7rem 0 0; padding: 0; list-style: none; }
.answers li { padding: .35rem .6rem; border-radius: 6px; background: #f6f3fb;
              overflow-wrap: anywhere; }
.answers li.right { background: #e3f4ea; color: var(--fixed); font-weight: bold; }
.actions { display: flex; gap: .5rem; margin-top: .9rem; }
.actions .fix { background: var(--fixed); }
.actions .reject { background: var(--rejected); }
.empty { text-align: center; color: var(--muted); padding: 2rem; }
)";

// Everything shown comes through load. It fetches both lists together, so both badges are current
// whichever tab is open: open counts of EN 3 and DE 2 show 5. If either request fails, nothing is
// redrawn and the message goes to the status line. api sends the token from sessionStorage, which
// lasts as long as the tab, and on 401 or 403 signs out before it throws. The two action buttons
// are disabled while a mark is under way; success reloads the list, failure enables them again. el
// appends strings as text nodes, so markup in a reported comment is displayed, not interpreted.
constexpr std::string_view kScript = R"('use strict';
(() => {
  const EDITIONS = ['EN', 'BR', 'CO', 'DE', 'ES', 'FR', 'GB', 'GR', 'HU', 'IT', 'NL', 'PL',
                    'PR', 'RO', 'RU', 'TRI', 'VIE', 'CZ'];
  const KEY = 'velquor.adminToken';
  const $ = (id) => document.getElementById(id);
  let view = 'reports';

  function el(tag, attrs, ...children) {
    const node = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === 'class') node.className = v; else node.setAttribute(k, v);
    }
    for (const c of children) node.append(c);
    return node;
  }

  function say(text, isError) {
    $('status').textContent = text;
    $('status').classList.toggle('error', !!isError);
  }

  function when(ms) {
    return new Date(ms).toISOString().slice(0, 16).replace('T', ' ') + ' UTC';
  }

  async function api(method, path, body) {
    const headers = { 'Authorization': 'Bearer ' + sessionStorage.getItem(KEY) };
    if (body) headers['Content-Type'] = 'application/json';
    const res = await fetch(path, { method, headers, body: body ? JSON.stringify(body) : undefined });
    let data = {};
    try { data = await res.json(); } catch (e) { data = {}; }
    if (res.status === 401 || res.status === 403) {
      signOut();
      throw new Error('The server refused the token: ' + (data.error || res.status));
    }
    if (!res.ok) throw new Error(data.error || ('the server answered ' + res.status));
    return data;
  }

  function showSignedIn(on) {
    $('login').hidden = on;
    $('session').hidden = !on;
    $('work').hidden = !on;
  }

  function signOut() {
    sessionStorage.removeItem(KEY);
    showSignedIn(false);
    $('list').replaceChildren();
    $('token').focus();
  }

  function fillEditions(counts) {
    const select = $('edition');
    const chosen = select.value;
    const options = [el('option', { value: '' }, 'All editions')];
    for (const code of EDITIONS) {
      const n = counts[code] || 0;
      options.push(el('option', { value: code }, n ? `${code} (${n} open)` : code));
    }
    select.replaceChildren(...options);
    select.value = chosen;
  }

  function stateLabel(status) {
    return el('span', { class: 'state ' + status }, status);
  }

  function actions(label, mark) {
    const fix = el('button', { type: 'button', class: 'fix' }, 'Mark fixed');
    const reject = el('button', { type: 'button', class: 'reject' }, 'Reject');
    fix.setAttribute('aria-label', 'Mark fixed: ' + label);
    reject.setAttribute('aria-label', 'Reject: ' + label);
    const run = (status) => async () => {
      fix.disabled = reject.disabled = true;
      try {
        const r = await api('POST', mark.path, Object.assign({ status }, mark.body));
        say(`${label}: ${r.changed} marked ${status}.`);
        await load();
      } catch (e) {
        fix.disabled = reject.disabled = false;
        say(e.message, true);
      }
    };
    fix.addEventListener('click', run('fixed'));
    reject.addEventListener('click', run('rejected'));
    return el('div', { class: 'actions' }, fix, reject);
  }

  function reportItem(g) {
    const label = `Question ${g.questionId} (${g.edition})`;
    const comments = el('ul', { class: 'comments' });
    for (const c of g.comments)
      comments.append(el('li', {}, c.comment, el('span', { class: 'when' }, when(c.createdAt))));
    const item = el('li', { class: 'item', 'data-edition': g.edition, 'data-question': String(g.questionId) },
      el('div', { class: 'item-head' },
        el('span', { class: 'edition' }, g.edition),
        el('h2', {}, g.questionId === 0 ? 'Automatic integrity reports' : 'Question ' + g.questionId),
        el('span', { class: 'count' }, g.count === 1 ? '1 report' : g.count + ' reports'),
        stateLabel(g.status)),
      comments);
    if (g.status === 'open')
      item.append(actions(label, { path: '/admin/api/reports/mark',
                                   body: { edition: g.edition, questionId: g.questionId } }));
    return item;
  }

  function suggestionItem(g) {
    const answers = el('ul', { class: 'answers' }, el('li', { class: 'right' }, g.rightAnswer));
    for (const w of g.wrongAnswers) answers.append(el('li', {}, w));
    const item = el('li', { class: 'item', 'data-edition': g.edition, 'data-fingerprint': g.fingerprint },
      el('div', { class: 'item-head' },
        el('span', { class: 'edition' }, g.edition),
        el('h2', {}, g.question),
        el('span', { class: 'count' }, g.count === 1 ? 'suggested once' : `suggested ${g.count} times`),
        stateLabel(g.status)),
      answers);
    if (g.status === 'open')
      item.append(actions('Suggestion "' + g.question + '"',
                          { path: '/admin/api/suggestions/mark', body: { fingerprint: g.fingerprint } }));
    return item;
  }

  function total(counts) {
    return Object.values(counts).reduce((a, b) => a + b, 0);
  }

  async function load() {
    const query = new URLSearchParams({ edition: $('edition').value, status: $('state').value });
    const [reports, suggestions] = await Promise.all([
      api('GET', '/admin/api/reports?' + query), api('GET', '/admin/api/suggestions?' + query)]);
    $('count-reports').textContent = total(reports.openByEdition);
    $('count-suggestions').textContent = total(suggestions.openByEdition);
    const current = view === 'reports' ? reports : suggestions;
    fillEditions(current.openByEdition);
    const items = current.groups.map(view === 'reports' ? reportItem : suggestionItem);
    $('list').replaceChildren(...items);
    $('empty').hidden = items.length > 0;
    document.body.dataset.loaded = String(Date.now());
  }

  async function refresh() {
    try {
      await load();
      if (!$('status').classList.contains('error') && $('status').dataset.keep !== '1')
        say(view === 'reports' ? 'Reported questions, most reported first.'
                               : 'Suggested questions, most suggested first.');
    } catch (e) {
      say(e.message, true);
    }
  }

  function choose(which) {
    view = which;
    $('tab-reports').setAttribute('aria-pressed', String(which === 'reports'));
    $('tab-suggestions').setAttribute('aria-pressed', String(which === 'suggestions'));
    say('');
    refresh();
  }

  document.addEventListener('DOMContentLoaded', () => {
    $('login').addEventListener('submit', (e) => {
      e.preventDefault();
      sessionStorage.setItem(KEY, $('token').value.trim());
      $('token').value = '';
      showSignedIn(true);
      say('');
      refresh();
    });
    $('signout').addEventListener('click', () => { signOut(); say('Signed out.'); });
    $('tab-reports').addEventListener('click', () => choose('reports'));
    $('tab-suggestions').addEventListener('click', () => choose('suggestions'));
    $('edition').addEventListener('change', () => { say(''); refresh(); });
    $('state').addEventListener('change', () => { say(''); refresh(); });
    $('reload').addEventListener('click', () => { say(''); refresh(); });
    fillEditions({});
    if (sessionStorage.getItem(KEY)) { showSignedIn(true); refresh(); } else $('token').focus();
  });
})();
)";

}  // namespace

// The view points into a string literal, so it stays valid until the program ends and the caller
// has nothing to free. The text begins directly with the doctype, which keeps browsers in
// standards mode. In all three raw literals a closing parenthesis followed at once by a double
// quote ends the text, so an attribute such as onclick="f()" cannot be added without giving the
// literal a delimiter.
std::string_view ModerationPage::Html() { return kHtml; }
// Belongs at the address in the HTML's stylesheet link. Because the page is in standards mode,
// browsers apply it only when it is served as text/css.
std::string_view ModerationPage::Css() { return kCss; }
// Belongs at the address in the HTML's script element. The text is constant and carries no token
// or server state: the page gets its token from the login form and its data from the API calls.
// Since it looks up ids from Html() and sets classes from Css(), a browser that pairs a cached
// script with a changed page may look for an element that is gone.
std::string_view ModerationPage::Script() { return kScript; }

}  // namespace server
