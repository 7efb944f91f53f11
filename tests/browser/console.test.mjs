// The operator's console as an operator uses it: a real catserver on free ports, a bot playing
// the real cats headless, and Debian's chromium signing in with the token from the data folder,
// finding the bot's account by the short id the log shows and sending it a mail, which cats then
// receives. Also: a wrong token gets nothing, and a player's name that is markup stays text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const catserver = process.env.CATSERVER;
const cats = process.env.CATS;
const source = process.env.CATS_SOURCE_DIR;
assert.ok(catserver && cats && source, 'CATSERVER, CATS and CATS_SOURCE_DIR must be set');

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'cats-console-'));
const shots = process.env.CONSOLE_SCREENSHOTS || path.join(os.tmpdir(), 'cats-console-shots');
fs.mkdirSync(shots, { recursive: true });
const configDir = path.join(root, 'config');
const dataDir = path.join(root, 'server-data');
const playerDir = path.join(root, 'player');
const serverLog = path.join(root, 'catserver.log');
const scriptName = '<script>alert(1)</script>';

let server, ports, browser, page, tag;
const dialogs = [];

function waitFor(check, what, ms = 15000) {
  const end = Date.now() + ms;
  return new Promise((resolve, reject) => {
    const tick = () => {
      const v = check();
      if (v) return resolve(v);
      if (Date.now() > end) return reject(new Error('timed out waiting for ' + what));
      setTimeout(tick, 20);
    };
    tick();
  });
}

// cats headless on the player's data folder; resolves with its output, fails on a bad exit.
function playCats(args) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, CATS_CONFIG_DIR: configDir, CATS_LOG: 'all' };
    delete env.DISPLAY;
    const p = spawn(cats, ['--headless', '--data-dir', playerDir, ...args], { env });
    let out = '';
    p.stdout.on('data', (d) => (out += d));
    p.stderr.on('data', (d) => (out += d));
    const timer = setTimeout(() => p.kill('SIGKILL'), 120000);
    p.on('exit', (code) => {
      clearTimeout(timer);
      code === 0 ? resolve(out) : reject(new Error(`cats exited ${code}:\n${out}`));
    });
  });
}

// The player renames themself in the record cats keeps (its prefs database); the next save
// takes the name to the server.
function renamePlayer(name) {
  execFileSync('python3', ['-c', `
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
v = json.loads(db.execute("SELECT value FROM prefs WHERE key = 'PlayerData'").fetchone()[0])
v['Name'] = sys.argv[2]
db.execute("UPDATE prefs SET value = ? WHERE key = 'PlayerData'", (json.dumps(v),))
db.commit()
`, path.join(playerDir, 'prefs.db'), name]);
}

const consoleUrl = (p = '/') => `http://127.0.0.1:${ports.admin}${p}`;

before(async () => {
  fs.mkdirSync(configDir, { recursive: true });
  fs.copyFileSync(path.join(source, 'config', 'netkeys.json'), path.join(configDir, 'netkeys.json'));
  fs.writeFileSync(path.join(configDir, 'GameConfig.json'), JSON.stringify({ ip: '127.0.0.1', port: 1 }));
  const settings = path.join(root, 'catserver.json');
  fs.writeFileSync(settings, JSON.stringify({
    host: '127.0.0.1', launch_port: 0, game_port: 0, stat_port: 0, admin_port: 0,
  }));
  const portFile = path.join(root, 'ports.json');
  const log = fs.openSync(serverLog, 'w');
  server = spawn(catserver, ['--config', settings, '--data-dir', dataDir, '--port-file', portFile],
    { env: { ...process.env, CATS_CONFIG_DIR: configDir }, stdio: ['ignore', 'ignore', log] });
  await waitFor(() => fs.existsSync(portFile), 'the ports file');
  ports = JSON.parse(fs.readFileSync(portFile, 'utf8'));
  fs.writeFileSync(path.join(configDir, 'GameConfig.json'), JSON.stringify({ ip: '127.0.0.1', port: ports.launch }));
  fs.writeFileSync(path.join(configDir, 'StatConfig.json'), JSON.stringify({ host: '127.0.0.1', port: ports.stat }));

  // Chromium refuses to run as root inside its sandbox; only then is it turned off.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args });
  page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 800 });
  page.on('dialog', async (d) => { dialogs.push(d.message()); await d.dismiss(); });
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.exitCode === null) {
    const exited = new Promise((resolve) => server.on('exit', resolve));
    server.kill('SIGTERM');
    assert.equal(await exited, 0, 'catserver stops cleanly on SIGTERM');
  }
  fs.rmSync(root, { recursive: true, force: true });
});

test('a bot makes an account that the log names by its short id', async () => {
  await playCats(['--bot', path.join(source, 'app', 'bots', 'new_player.bot'), '--frames', '300']);
  const m = /account ([0-9a-f]{6})… entered from \S+ \(new\)/.exec(fs.readFileSync(serverLog, 'utf8'));
  assert.ok(m, 'no new account in the server log');
  tag = m[1];
  renamePlayer(scriptName);
  // 300 s of play at 20 times speed: the records go to the server with the new name.
  await playCats(['--time-scale', '20', '--frames', '1300']);
});

test('a wrong token gets nothing', async () => {
  const res = await page.goto(consoleUrl('/'));
  assert.equal(res.status(), 401);
  await page.type('#token', 'f'.repeat(64));
  const [answer] = await Promise.all([page.waitForNavigation(), page.click('#signin')]);
  assert.equal(answer.status(), 401);
  const text = await page.content();
  assert.match(text, /not this server/);
  for (const path of [`/account?id=${tag}`, '/api/overview', '/log', '/stats', '/mail']) {
    const r = await page.goto(consoleUrl(path));
    assert.equal(r.status(), 401, path);
    const body = await page.content();
    assert.ok(!body.includes(tag) && !body.includes('alert(1)') && !body.includes('"rows"'), path);
  }
});

test('the operator signs in, finds the bot by its short id and sends it a mail that cats receives', async () => {
  const token = fs.readFileSync(path.join(dataDir, 'admin-token'), 'utf8').trim();
  assert.equal(fs.statSync(path.join(dataDir, 'admin-token')).mode & 0o777, 0o600);
  assert.ok(!fs.readFileSync(serverLog, 'utf8').includes(token), 'the token was logged');
  await page.goto(consoleUrl('/login'));
  await page.type('#token', token);
  const [signedIn] = await Promise.all([page.waitForNavigation(), page.click('#signin')]);
  assert.equal(signedIn.status(), 200);
  assert.equal(await page.$eval('h1', (e) => e.textContent), 'Overview');
  // The charts fill from the server's samples, one a second.
  await page.waitForFunction(() => document.getElementById('f-saves').textContent !== '' &&
    document.getElementById('c-open').toDataURL() !== document.createElement('canvas').toDataURL(), { timeout: 10000 });
  await new Promise((r) => setTimeout(r, 2500));
  await page.screenshot({ path: path.join(shots, 'overview.png'), fullPage: true });

  await page.click('a[href="/account"]');
  await page.waitForSelector('#lookup');
  await page.type('#lookup', tag);
  await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
  // The player's name is markup: shown as its characters, never run.
  assert.equal(await page.$eval('.account .name', (e) => e.textContent), scriptName);
  assert.equal(await page.$$eval('main script', (s) => s.length), 0);
  assert.deepEqual(dialogs, []);
  const body = await page.content();
  const account = fs.readFileSync(path.join(playerDir, 'prefs.db')).toString('latin1').match(/[0-9a-f]{32}/g) || [];
  for (const id of account) assert.ok(!body.includes(id), 'a full account id is on the page');

  await page.type('.account form.mail input[name="title"]', 'Welcome back');
  await page.type('.account form.mail textarea[name="text"]', 'A gift from the cattery');
  await page.type('.account form.mail input[name="gold"]', '777');
  await Promise.all([page.waitForNavigation(), page.click('.account form.mail button')]);
  assert.equal(await page.$eval('#sent', (e) => e.textContent), 'Mail sent to 1 account.');

  // The player opens the mail and claims it all: the panel's Claim All button, tapped now and
  // then in case the list comes from the server a little later.
  const claim = path.join(root, 'claim_mail.bot');
  fs.writeFileSync(claim, [120, 240, 360, 480].map((f) => `${f} click 750 1606`).join('\n') +
    '\n600 quit\n');
  await playCats(['--panel', 'MailPanel', '--bot', claim]);
  await page.goto(consoleUrl(`/account?id=${tag}`));
  const states = await page.$$eval('table.mail tr', (rows) => rows.slice(1).map((r) => r.textContent));
  assert.equal(states.length, 1);
  assert.match(states[0], /Welcome back/);
  assert.match(states[0], /received$/);
  await page.screenshot({ path: path.join(shots, 'account.png'), fullPage: true });
  assert.deepEqual(dialogs, []);
});

test('statistics and log pages show what cats and the server did', async () => {
  await page.goto(consoleUrl('/stats?hours=1'));
  assert.ok((await page.$$('table.stats tr')).length > 1, 'no statistics events counted');
  await page.screenshot({ path: path.join(shots, 'stats.png'), fullPage: true });
  await page.goto(consoleUrl('/log'));
  const log = await page.$eval('pre.log', (e) => e.textContent);
  assert.match(log, new RegExp(`account ${tag}… entered`));
  assert.match(log, /console: mail "Welcome back" sent to 1 account/);
  await page.screenshot({ path: path.join(shots, 'log.png'), fullPage: true });
});
