// The page in Debian's chromium, headless: a whole run typed as key presses,
// the screen read back from xterm.js's buffer (window.term), the result file
// taken from the browser's download and compared with the native program's.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const test = require('node:test');
const puppeteer = require('puppeteer-core');
const { benchmarkScript, runNative, temporaryDirectory, pageDir } = require('./support.js');

const chromium = process.env.KADLEMOR_CHROMIUM || '/usr/bin/chromium';
const fileOffer = 'Prejete si zapsat vysledek testu do souboru? (A/N): ';
const printOffer = 'Prejete si vysledek testu vytisknout? (A/N): ';
const continuePrompt = 'Pokracujte libovolnou klavesou...\r\n';

const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm' };

// A static server of the page on 127.0.0.1, as any server would give it.
function serve(directory) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://x').pathname) || 'index.html';
    const file = path.join(directory, name);
    if (!fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The screen as xterm.js holds it: its rows, the cursor's row and column.
function screen(page) {
  return page.evaluate(() => {
    const b = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; y++) rows.push(b.getLine(b.baseY + y).translateToString(true));
    return { rows, y: b.cursorY, x: b.cursorX, status: window.kadlemorStatus };
  });
}

// Whether the program waits at this prompt: the cursor right behind it, or,
// for a prompt that ends its line, at the start of the row below it.
function waitsAt(s, prompt) {
  const text = prompt.endsWith('\r\n') ? prompt.slice(0, -2) : prompt;
  if (s.rows[s.y].trimEnd() === text.trimEnd() && s.x === text.length) return true;
  return s.x === 0 && s.y > 0 && s.rows[s.y].trim() === '' && s.rows[s.y - 1].trimEnd() === text.trimEnd();
}

async function waitFor(page, what, done, timeout = 15000) {
  const until = Date.now() + timeout;
  for (;;) {
    const s = await screen(page);
    if (done(s)) return s;
    if (Date.now() > until) {
      assert.fail(`the page did not show ${what}; cursor at row ${s.y}, column ${s.x} in ${JSON.stringify(s.rows[s.y])}; the screen:\n${s.rows.join('\n')}`);
    }
    await new Promise(r => setTimeout(r, 20));
  }
}

test('a whole run typed into the page ends with the score and the downloaded file', async () => {
  const script = benchmarkScript();
  const steps = [];
  for (const step of script) {
    if (step[0] === fileOffer || step[0] === printOffer) {
      steps.push([step[0], 'a\r'], [continuePrompt, ' ']);
    } else {
      steps.push(step);
    }
  }
  const nativeDirectory = temporaryDirectory();
  runNative(steps, nativeDirectory);
  const nativeFile = fs.readFileSync(path.join(nativeDirectory, 'vysledek.txt'));

  const server = await serve(pageDir);
  const profile = temporaryDirectory();
  const downloads = temporaryDirectory();
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', e => errors.push(String(e)));
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    // Keys go where a user's would: into the terminal, once clicked.
    await page.click('#terminal');

    for (const [prompt, keys] of steps) {
      await waitFor(page, JSON.stringify(prompt), s => waitsAt(s, prompt));
      if (prompt.startsWith('Stisknete')) {
        // The intro's prompt blinks: its cells have a cover that blinks.
        assert.ok(await page.$('.kadlemor-blink'), 'the blinking prompt is shown blinking');
      }
      for (const key of keys) {
        await page.keyboard.press(key === '\r' ? 'Enter' : key === ' ' ? 'Space' : key);
      }
    }
    const end = await waitFor(page, 'the end of the program', s => s.status !== undefined);
    assert.strictEqual(end.status, 0);
    const text = end.rows.join('\n');
    assert.match(text, /║ Celkova pouzitelnost vaseho systemu je: {2}4299 jednotek pouzitelnosti\. +║/);
    assert.match(text, /Program muzete ukoncit stiskem libovolne klavesy\.\.\./);

    const saved = path.join(downloads, 'vysledek.txt');
    for (let i = 0; i < 100 && !fs.existsSync(saved); i++) await new Promise(r => setTimeout(r, 50));
    assert.ok(fs.existsSync(saved), 'the browser saved vysledek.txt');
    assert.ok(fs.readFileSync(saved).equals(nativeFile), 'the downloaded file is the native one, byte for byte');
    assert.strictEqual(await page.$eval('#download', a => a.download), 'vysledek.txt');

    const printout = await page.$eval('#printout', e => e.textContent);
    assert.strictEqual(printout.split('\n').length, 29);
    assert.match(printout, /^╔═{77}╗\n/);
    assert.deepStrictEqual(errors, []);
  } finally {
    await browser.close();
    server.close();
  }
});
