// The moderation page in a real headless Chromium against a real velquor-server: a moderator
// signs in with the admin token, sees the reports and suggestions the game's client sent
// through the real endpoints, filters by edition, marks one question fixed and one suggestion
// rejected, and the server's own state must show exactly that. A screenshot of the page is
// left for a person to look at.
//
// Run by CTest: node moderation.test.js, with VELQUOR_SERVER_BINARY naming the server and
// VELQUOR_WEB_SHOTS a folder for the screenshots.

'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const test = require('node:test');
const assert = require('node:assert/strict');
const puppeteer = require('puppeteer-core');

const SERVER = process.env.VELQUOR_SERVER_BINARY;
const SHOTS = process.env.VELQUOR_WEB_SHOTS || os.tmpdir();
const CHROMIUM = process.env.VELQUOR_CHROMIUM || '/usr/bin/chromium';
const ADMIN = 'moderation-test-' + process.pid + '-token';

function startServer() {
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'velquor-web-'));
  const proc = spawn(SERVER, ['--port', '0', '--data-dir', dataDir, '--set',
                              'adminToken=' + ADMIN, '--set', 'accessLog=' + path.join(dataDir, 'access.log')],
                     { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  proc.stderr.on('data', (d) => { errors += d; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('the server did not start: ' + errors)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
      if (m) { clearTimeout(timer); resolve({ proc, base: m[1], dataDir, errors: () => errors }); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error('the server exited ' + code + ': ' + errors)); });
  });
}

async function form(base, p, fields) {
  const res = await fetch(base + p, { method: 'POST', body: new URLSearchParams(fields) });
  assert.equal(res.status, 200, p + ' ' + await res.text());
}

async function admin(base, p) {
  const res = await fetch(base + p, { headers: { Authorization: 'Bearer ' + ADMIN } });
  assert.equal(res.status, 200);
  return res.json();
}

function report(language, questionId, comment) {
  return { version: '1.2.3.7', comment, questionId: String(questionId), language };
}

function suggestion(language, question, right, w1, w2, w3) {
  return { language, question, rightAnswer: right, wrongAnswer1: w1, wrongAnswer2: w2,
           wrongAnswer3: w3, difficulty: '' };
}

test('a moderator resolves reports and suggestions in the browser', { timeout: 50000 }, async (t) => {
  assert.ok(SERVER, 'VELQUOR_SERVER_BINARY names the server');
  const server = await startServer();
  t.after(() => { server.proc.kill('SIGTERM'); fs.rmSync(server.dataDir, { recursive: true, force: true }); });
  const base = server.base;

  await form(base, '/call-back/soso.php', report('RU', 1234, 'Столица Австралии — Канберра, а не Сидней'));
  await form(base, '/call-back/soso.php', report('RU', 1234, 'Неверный ответ'));
  await form(base, '/call-back/soso.php', report('RU', 77, 'Опечатка в вопросе'));
  await form(base, '/call-back/soso.php', report('EN', 1234, 'Two answers are right'));
  await form(base, '/call-back/soso.php', report('GR', 5, 'Λάθος απάντηση <script>alert(1)</script>'));
  const same = suggestion('RU', 'Какая планета ближе всего к Солнцу?', 'Меркурий', 'Венера', 'Марс', 'Земля');
  await form(base, '/call-back/userquestions.php', same);
  await form(base, '/call-back/userquestions.php', same);
  await form(base, '/call-back/userquestions.php',
             suggestion('RU', 'Сколько ног у паука?', 'Восемь', 'Шесть', 'Десять', 'Четыре'));
  await form(base, '/call-back/userquestions.php',
             suggestion('EN', 'What is the largest ocean?', 'Pacific', 'Atlantic', 'Indian', 'Arctic'));

  const browser = await puppeteer.launch({
    executablePath: CHROMIUM, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--no-first-run'],
  });
  t.after(() => browser.close());
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
  const outside = [];
  const failures = [];
  page.on('request', (r) => { if (!r.url().startsWith(base) && !r.url().startsWith('data:')) outside.push(r.url()); });
  page.on('pageerror', (e) => failures.push(e.message));
  const refused = [];
  page.on('response', (r) => { if (r.status() >= 400) refused.push(r.status() + ' ' + new URL(r.url()).pathname); });

  await page.goto(base + '/admin/moderation', { waitUntil: 'networkidle0' });
  // Nothing shows before the token, and the token field has the focus for the keyboard.
  assert.equal(await page.$eval('#work', (e) => e.hidden), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'token');

  // A wrong token is refused and the page says so.
  await page.type('#token', 'not-the-token');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#status').classList.contains('error'));
  assert.match(await page.$eval('#status', (e) => e.textContent), /refused the token/);
  assert.equal(await page.evaluate(() => sessionStorage.getItem('velquor.adminToken')), null);

  const loaded = async (action) => {
    const before = await page.evaluate(() => document.body.dataset.loaded || '');
    await action();
    await page.waitForFunction((b) => (document.body.dataset.loaded || '') !== b, {}, before);
  };
  await loaded(async () => {
    await page.type('#token', ADMIN);
    await page.keyboard.press('Enter');
  });
  assert.equal(await page.evaluate(() => sessionStorage.getItem('velquor.adminToken')), ADMIN);
  const groups = () => page.$$eval('#list > li', (items) => items.map((i) => ({
    edition: i.dataset.edition, question: i.dataset.question, fingerprint: i.dataset.fingerprint,
    text: i.textContent })));

  let shown = await groups();
  assert.equal(shown.length, 4);
  // The most reported question comes first, its two comments together.
  assert.equal(shown[0].edition, 'RU');
  assert.equal(shown[0].question, '1234');
  assert.match(shown[0].text, /2 reports/);
  assert.match(shown[0].text, /Канберра/);
  assert.match(shown[0].text, /Неверный ответ/);
  // Player text is shown as text, never run.
  assert.equal(await page.$$eval('#list script', (s) => s.length), 0);
  assert.ok(shown.some((g) => g.text.includes('<script>alert(1)</script>')));

  await loaded(() => page.select('#edition', 'RU'));
  shown = await groups();
  assert.deepEqual(shown.map((g) => g.question), ['1234', '77']);
  assert.ok(shown.every((g) => g.edition === 'RU'));

  // Mark question 1234 of RU fixed with the keyboard: Tab to its button, Enter.
  await page.focus('#list > li[data-question="1234"] button.fix');
  await loaded(() => page.keyboard.press('Enter'));
  shown = await groups();
  assert.deepEqual(shown.map((g) => g.question), ['77']);
  assert.match(await page.$eval('#status', (e) => e.textContent), /2 marked fixed/);

  // Suggestions of RU: the identical pair counted as one.
  await loaded(() => page.click('#tab-suggestions'));
  shown = await groups();
  assert.equal(shown.length, 2);
  assert.match(shown[0].text, /Меркурий/);
  assert.match(shown[0].text, /suggested 2 times/);
  const spider = shown.find((g) => g.text.includes('паука'));
  await loaded(() => page.click(`#list > li[data-fingerprint="${spider.fingerprint}"] button.reject`));
  shown = await groups();
  assert.equal(shown.length, 1);

  await loaded(() => page.click('#tab-reports'));
  await loaded(() => page.select('#edition', ''));
  await page.screenshot({ path: path.join(SHOTS, 'moderation-reports.png'), fullPage: true });
  await loaded(() => page.click('#tab-suggestions'));
  await page.screenshot({ path: path.join(SHOTS, 'moderation-suggestions.png'), fullPage: true });

  // The server's state says the same as the page.
  const fixed = await admin(base, '/admin/api/reports?status=fixed');
  assert.deepEqual(fixed.groups.map((g) => [g.edition, g.questionId, g.count]), [['RU', 1234, 2]]);
  const open = await admin(base, '/admin/api/reports?status=open');
  assert.deepEqual(open.groups.map((g) => [g.edition, g.questionId]).sort(),
                   [['EN', 1234], ['GR', 5], ['RU', 77]]);
  assert.equal(open.openByEdition.RU, 1);
  const rejected = await admin(base, '/admin/api/suggestions?status=rejected');
  assert.deepEqual(rejected.groups.map((g) => g.question), ['Сколько ног у паука?']);
  const stillOpen = await admin(base, '/admin/api/suggestions?status=open');
  assert.deepEqual(stillOpen.groups.map((g) => [g.edition, g.count]).sort(), [['EN', 1], ['RU', 2]]);

  // Signing out forgets the token.
  await page.click('#signout');
  assert.equal(await page.evaluate(() => sessionStorage.getItem('velquor.adminToken')), null);
  assert.equal(await page.$eval('#work', (e) => e.hidden), true);

  assert.deepEqual(outside, [], 'the page fetched nothing from elsewhere');
  assert.deepEqual(failures, [], 'the page ran without script errors');
  // Only the wrong token's two reads were refused.
  assert.deepEqual(refused.sort(), ['401 /admin/api/reports', '401 /admin/api/suggestions']);
});
