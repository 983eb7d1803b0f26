// The page in Debian's chromium, headless: whole runs typed as key presses
// and tapped on a phone's screen, the screen read back from xterm.js's
// buffer (window.term), the result file taken from the browser's download
// and compared with the native program's; the page at the window sizes of
// phones and screens, loading slowly, offline, and to a screen reader.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const test = require('node:test');
const puppeteer = require('puppeteer-core');
const axe = require('axe-core');
const { benchmarkScript, cutAt, withAnswer, runNative, temporaryDirectory, pageDir } = require('./support.js');

const chromium = process.env.KADLEMOR_CHROMIUM || '/usr/bin/chromium';
const introPrompt = 'Stisknete libovolnou klavesu pro zacatek testu...\r\n';
const firstQuestion = 'Zadej typ CPU: ';
const fileOffer = 'Prejete si zapsat vysledek testu do souboru? (A/N): ';
const printOffer = 'Prejete si vysledek testu vytisknout? (A/N): ';
const continuePrompt = 'Pokracujte libovolnou klavesou...\r\n';
const totalLine = /║ Celkova pouzitelnost vaseho systemu je: {2}4299 jednotek pouzitelnosti\. +║/;
const closingLine = /Program muzete ukoncit stiskem libovolne klavesy\.\.\./;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm',
  '.png': 'image/png', '.webmanifest': 'application/manifest+json',
};

// A static server of the page's folder as /kadlemor/ on 127.0.0.1, as any
// server would give it; it notes every path a browser asks for.
function serve(directory) {
  const asked = [];
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://x').pathname;
    asked.push(pathname);
    const name = pathname.startsWith('/kadlemor/') ? pathname.slice(10) || 'index.html' : '';
    const file = path.join(directory, name);
    if (!name || name.includes('/') || !fs.existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(name)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise(resolve => server.listen(0, '127.0.0.1', () => {
    server.asked = asked;
    server.url = `http://127.0.0.1:${server.address().port}/kadlemor/`;
    resolve(server);
  }));
}

// A fresh chromium (its own profile: no service worker, no cache) and a
// server of the page, for the time of `body`.
async function withBrowser(body, directory = pageDir) {
  const server = await serve(directory);
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${temporaryDirectory()}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
  try {
    await body(browser, server);
  } finally {
    await browser.close();
    server.closeAllConnections();
    server.close();
  }
}

// A phone's window: touch, no mouse, three device pixels to a CSS pixel.
const phone = (width, height) => ({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
const desktop = (width, height) => ({ width, height });

// A tab of `viewport` size; the page's script errors are gathered in
// page.errors.
async function openTab(browser, viewport) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', e => page.errors.push(String(e)));
  await page.setViewport(viewport);
  return page;
}

// The screen as xterm.js holds it: its rows, the cursor's row and column.
function screen(page) {
  const empty = { rows: [''], y: 0, x: 0 };
  return page.evaluate(() => {
    if (!window.term) return { rows: [''], y: 0, x: 0 };
    const b = window.term.buffer.active;
    const rows = [];
    for (let y = 0; y < window.term.rows; y++) rows.push(b.getLine(b.baseY + y).translateToString(true));
    return { rows, y: b.cursorY, x: b.cursorX, status: window.kadlemorStatus };
  }).catch(e => {
    // A page being replaced (a reload) has no screen for a moment.
    if (/context was destroyed|Cannot find context/.test(e.message)) return empty;
    throw e;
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

const waitForPrompt = (page, prompt) => waitFor(page, JSON.stringify(prompt), s => waitsAt(s, prompt));
const waitForEnd = page => waitFor(page, 'the end of the program', s => s.status !== undefined);

// Each step's keys once its prompt is there, each key given to `press`.
async function answer(page, steps, press) {
  for (const [prompt, keys] of steps) {
    await waitForPrompt(page, prompt);
    for (const key of keys) await press(key, prompt);
  }
}

// A key as a keyboard gives it.
function typed(page) {
  const names = { '\r': 'Enter', ' ': 'Space', '\x1b': 'Escape', '\x7f': 'Backspace' };
  return key => page.keyboard.press(names[key] || key);
}

// The on-screen key of this name, found as a screen reader finds it.
const onScreenKey = name => `::-p-aria([name="${name}"][role="button"])`;

// A key as on a phone: the characters from its keyboard (text put in, no
// key pressed), the rest tapped on the page's keys. Esc is a key of its own
// once the line it wipes is gone, as it is for a finger.
function tapped(page) {
  const names = { '\r': 'Enter', '\x1b': 'Esc', '\x7f': 'Backspace', '\x03': 'Ctrl-C' };
  return async (key, prompt) => {
    if (!names[key]) return page.keyboard.sendCharacter(key);
    await page.tap(onScreenKey(names[key]));
    if (key === '\x1b') await waitForPrompt(page, prompt);
  };
}

// The script with "A" at an offer, and a key for the continue prompt after it.
function answeringYes(steps, offer) {
  const at = steps.findIndex(s => s[0] === offer);
  return steps.slice(0, at).concat([[offer, 'a\r'], [continuePrompt, ' ']], steps.slice(at + 1));
}

test('a whole run typed into the page ends with the score and the downloaded file', async () => {
  const steps = answeringYes(answeringYes(benchmarkScript(), fileOffer), printOffer);
  const nativeDirectory = temporaryDirectory();
  runNative(steps, nativeDirectory);
  const nativeFile = fs.readFileSync(path.join(nativeDirectory, 'vysledek.txt'));

  await withBrowser(async (browser, server) => {
    const page = await openTab(browser, desktop(1280, 800));
    const downloads = temporaryDirectory();
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(server.url);
    // Keys go where a user's would: into the terminal, once clicked.
    await page.click('#terminal');

    for (const [prompt, keys] of steps) {
      await waitForPrompt(page, prompt);
      if (prompt === introPrompt) {
        // The intro's prompt blinks: its cells have a cover that blinks.
        assert.ok(await page.$('.kadlemor-blink'), 'the blinking prompt is shown blinking');
      }
      for (const key of keys) await typed(page)(key);
    }
    const end = await waitForEnd(page);
    assert.strictEqual(end.status, 0);
    const text = end.rows.join('\n');
    assert.match(text, totalLine);
    assert.match(text, closingLine);

    const saved = path.join(downloads, 'vysledek.txt');
    for (let i = 0; i < 100 && !fs.existsSync(saved); i++) await new Promise(r => setTimeout(r, 50));
    assert.ok(fs.existsSync(saved), 'the browser saved vysledek.txt');
    assert.ok(fs.readFileSync(saved).equals(nativeFile), 'the downloaded file is the native one, byte for byte');
    assert.strictEqual(await page.$eval('#download', a => a.download), 'vysledek.txt');

    const printout = await page.$eval('#printout', e => e.textContent);
    assert.strictEqual(printout.split('\n').length, 29);
    assert.match(printout, /^╔═{77}╗\n/);
    assert.deepStrictEqual(page.errors, []);
  });
});

// Where the terminal, the on-screen keys and the state text are, against
// the window, and the terminal's columns and rows.
function layout(page) {
  return page.evaluate(() => {
    const box = selector => {
      const r = document.querySelector(selector).getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    return {
      window: { width: document.documentElement.clientWidth, height: window.innerHeight },
      scrollWidth: document.documentElement.scrollWidth,
      terminal: box('#terminal .xterm-screen'), keys: box('#keys'), state: box('#state'),
      columns: window.term.cols, rows: window.term.rows,
    };
  });
}

// The 80x25 screen whole inside the window, without a horizontal scroll
// bar, in the shape of 80 cells by 25 (a cell about twice as high as wide),
// and the on-screen keys inside the window too.
function assertFits(l, what) {
  assert.ok(l.scrollWidth <= l.window.width, `${what}: no horizontal scrolling (${l.scrollWidth} > ${l.window.width})`);
  const t = l.terminal;
  assert.ok(t.left >= 0 && t.top >= 0 && t.right <= l.window.width && t.bottom <= l.window.height,
            `${what}: the terminal ${JSON.stringify(t)} is inside the window ${JSON.stringify(l.window)}`);
  assert.ok(l.keys.left >= 0 && l.keys.right <= l.window.width && l.keys.bottom <= l.window.height,
            `${what}: the keys ${JSON.stringify(l.keys)} are inside the window`);
  const cell = (t.height / 25) / (t.width / 80);
  assert.ok(cell > 1.8 && cell < 2.2, `${what}: a cell is ${cell.toFixed(2)} times as high as wide`);
  assert.deepStrictEqual([l.columns, l.rows], [80, 25]);
}

test('the 80x25 screen fits every window, large on a large one, the side text beside or below', async () => {
  const sizes = [
    [phone(360, 640), 'below'], [phone(390, 844), 'below'], [phone(844, 390), 'beside'],
    [desktop(640, 480), 'below'], [desktop(1280, 800), 'below'], [desktop(1920, 1080), null],
  ];
  await withBrowser(async (browser, server) => {
    for (const [viewport, side] of sizes) {
      const what = `${viewport.width}x${viewport.height}`;
      const page = await openTab(browser, viewport);
      await page.goto(server.url);
      await waitForPrompt(page, introPrompt);
      const l = await layout(page);
      assertFits(l, what);
      if (side === 'below') assert.ok(l.state.top >= l.terminal.bottom, `${what}: the side text is below`);
      if (side === 'beside') assert.ok(l.state.left >= l.terminal.right, `${what}: the side text is beside`);
      if (viewport.width === 1920) {
        assert.ok(l.terminal.width >= 0.6 * 1920 || l.terminal.height >= 0.8 * 1080,
                  `${what}: the terminal uses most of the screen (${l.terminal.width}x${l.terminal.height})`);
      }
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    }
  });
});

test('a window resized while the program runs keeps its 80x25 screen, only larger or smaller', async () => {
  // A desktop window dragged smaller and larger, a phone turned.
  const sequences = [
    [desktop(1280, 800), desktop(640, 480), desktop(1920, 1080)],
    [phone(390, 844), phone(844, 390), phone(360, 640)],
  ];
  await withBrowser(async (browser, server) => {
    for (const [first, ...then] of sequences) {
      const page = await openTab(browser, first);
      await page.goto(server.url);
      await page.click('#terminal');
      await answer(page, [[introPrompt, ' '], [firstQuestion, '1']], typed(page));
      const before = await waitFor(page, 'the 1 typed', s => s.rows[s.y] === `${firstQuestion}1`);
      let width = (await layout(page)).terminal.width;
      for (const viewport of then) {
        const what = `${first.width}x${first.height} resized to ${viewport.width}x${viewport.height}`;
        await page.setViewport(viewport);
        await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
        const l = await layout(page);
        assertFits(l, what);
        assert.notStrictEqual(l.terminal.width, width, `${what}: the terminal follows the window`);
        width = l.terminal.width;
        assert.deepStrictEqual(await screen(page), before, `${what}: the screen is the same, cell for cell`);
      }
      // The answer typed on goes on where it was.
      await typed(page)('0');
      await typed(page)('\r');
      await waitForPrompt(page, 'Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): ');
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    }
  });
});

test('on a phone a whole run is tapped and typed: the terminal takes the keyboard, the keys are on the page', async () => {
  // Esc wipes a wrong start, Backspace a wrong digit, as the keys do.
  const steps = withAnswer(withAnswer(benchmarkScript(), firstQuestion, '55\x1b10\r'),
                           'Zadej velikost cache: ', '49\x7f\r');
  await withBrowser(async (browser, server) => {
    const page = await openTab(browser, phone(390, 844));
    await page.goto(server.url);
    const textarea = () => page.evaluate(() => document.activeElement === window.term.textarea);
    await page.evaluate(() => document.activeElement.blur());
    const t = (await layout(page)).terminal;
    await page.touchscreen.tap(t.left + t.width / 2, t.top + t.height / 2);
    assert.ok(await textarea(), 'a tap on the terminal gives its input the focus');
    await answer(page, steps, tapped(page));
    assert.ok(await textarea(), 'the keys tapped leave the focus in the terminal, the keyboard up');
    const end = await waitForEnd(page);
    assert.strictEqual(end.status, 0);
    assert.match(end.rows.join('\n'), totalLine);

    // Each on-screen key gives what its key gives, into the same input.
    await page.evaluate(() => {
      window.given = [];
      window.term.onData(d => window.given.push(d));
    });
    for (const [name, key, bytes] of [['Enter', 'Enter', [13]], ['Esc', 'Escape', [27]],
                                      ['Backspace', 'Backspace', [127]], ['Ctrl-C', null, [3]]]) {
      await page.tap(onScreenKey(name));
      if (key) {
        await page.keyboard.press(key);
      } else {
        await page.keyboard.down('Control');
        await page.keyboard.press('c');
        await page.keyboard.up('Control');
      }
      const given = await page.evaluate(() => window.given.splice(0).map(d => Array.from(d, c => c.charCodeAt(0))));
      assert.deepStrictEqual(given, [bytes, bytes], `${name}: tapped, then typed`);
    }
    assert.deepStrictEqual(page.errors, []);
  });
});

test('on a phone the Ctrl-C key breaks the run', async () => {
  await withBrowser(async (browser, server) => {
    const page = await openTab(browser, phone(844, 390));
    await page.goto(server.url);
    await answer(page, cutAt(benchmarkScript(), firstQuestion, '12\x03'), tapped(page));
    const end = await waitForEnd(page);
    assert.strictEqual(end.status, 255);
    assert.strictEqual(end.rows[end.y - 1], 'Zadej typ CPU: 12^C');
    assert.match(await page.$eval('#state', e => e.textContent), /skoncil, navratovy kod 255/);
  });
});

test('while it loads the page says so, and keys typed meanwhile reach the program', async () => {
  await withBrowser(async (browser, server) => {
    const page = await openTab(browser, desktop(1280, 800));
    // The program's code comes late, as over a slow line.
    let release;
    const held = new Promise(resolve => (release = resolve));
    await page.setRequestInterception(true);
    page.on('request', request => {
      if (request.url().endsWith('/kadlemor.wasm')) {
        held.then(() => request.continue());
      } else {
        request.continue();
      }
    });
    await page.goto(server.url, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.term);
    await new Promise(r => setTimeout(r, 300));
    const state = () => page.$eval('#state', e => e.textContent);
    assert.match(await state(), /^Nacitam program\.\.\. Klavesy stisknute mezitim dostane program, az se spusti\.$/);
    assert.deepStrictEqual((await screen(page)).rows.filter(r => r !== ''), [], 'nothing on the screen yet');
    // The intro's key and question 1's answer, typed ahead.
    await page.click('#terminal');
    for (const key of ' 10\r') await typed(page)(key);
    assert.match(await state(), /^Nacitam program/);
    release();
    await waitForPrompt(page, 'Zadej frekvenci CPU v MHZ (u Cyrixu a AMD skutecnou): ');
    assert.strictEqual(await state(), 'Program bezi. Ctrl-C jej ukonci.');
    assert.deepStrictEqual(page.errors, []);
  });
});

// The intro's prompt in xterm.js's buffer, watched at every frame: the
// time from the start of the navigation (performance.now()).
function introShown(page) {
  return page.waitForFunction(() => {
    const b = window.term && window.term.buffer.active;
    for (let y = 0; b && y < window.term.rows; y++) {
      if (b.getLine(b.baseY + y).translateToString(true).startsWith('Stisknete libovolnou klavesu')) {
        return performance.now();
      }
    }
    return false;
  }, { polling: 'raf', timeout: 15000 }).then(handle => handle.jsonValue());
}

// The service worker of the page in control, its cache filled.
function cached(page) {
  return page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return caches.keys();
  });
}

test('the time from navigation to the intro on loopback (a figure, not a limit)', async t => {
  await withBrowser(async (browser, server) => {
    const first = [];
    const again = [];
    for (let round = 0; round < 7; round++) {
      // A context of its own each round: nothing cached, no service worker.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport(desktop(1280, 800));
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      first.push(await introShown(page));
      await cached(page);
      await page.goto(server.url, { waitUntil: 'domcontentloaded' });
      again.push(await introShown(page));
      await context.close();
    }
    for (const [what, times] of [['first visit', first], ['again, from the cache', again]]) {
      times.sort((a, b) => a - b);
      t.diagnostic(`navigation to the intro, ${what}: median ${times[3].toFixed(0)} ms ` +
                   `(${times.map(x => x.toFixed(0)).join(', ')} ms)`);
    }
  });
});

test('after one visit the page runs offline, fetched only from its folder, and can be installed', async () => {
  await withBrowser(async (browser, server) => {
    const page = await openTab(browser, desktop(1280, 800));
    const requested = [];
    page.on('request', request => requested.push(request.url()));
    await page.goto(server.url);
    await waitForPrompt(page, introPrompt);
    const caches = await cached(page);
    assert.strictEqual(caches.length, 1);
    assert.match(caches[0], /^kadlemor-[0-9a-f]{16}$/);

    const cdp = await page.createCDPSession();
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepStrictEqual(manifest.errors, []);
    assert.strictEqual(manifest.url, `${server.url}manifest.webmanifest`);
    const app = JSON.parse(manifest.data);
    assert.strictEqual(app.name, 'KADLEMOR');
    assert.strictEqual(app.display, 'standalone');
    assert.deepStrictEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

    // The network gone: the server down and the browser offline.
    server.closeAllConnections();
    await new Promise(resolve => server.close(resolve));
    await page.setOfflineMode(true);
    await page.reload();
    await page.click('#terminal');
    await answer(page, benchmarkScript(), typed(page));
    const end = await waitForEnd(page);
    assert.strictEqual(end.status, 0);
    assert.match(end.rows.join('\n'), totalLine);
    // "Run again" offline.
    await page.click('#again a');
    await waitForPrompt(page, introPrompt);

    assert.ok(requested.length > 0);
    for (const url of requested) assert.ok(url.startsWith(server.url), `${url} is of the page's folder`);
    for (const asked of server.asked) assert.ok(asked.startsWith('/kadlemor/'), `${asked} is of the page's folder`);
    assert.deepStrictEqual(page.errors, []);
  });
});

test('a new version of the page replaces the old one whole, once no page of the old one is open', async () => {
  const directory = temporaryDirectory();
  for (const name of fs.readdirSync(pageDir)) fs.copyFileSync(path.join(pageDir, name), path.join(directory, name));
  await withBrowser(async (browser, server) => {
    const css = page => page.evaluate(() => fetch('page.css').then(r => r.text()));
    let page = await openTab(browser, desktop(1280, 800));
    await page.goto(server.url);
    const [old] = await cached(page);
    const oldCss = await css(page);

    // The next build: one file changed, and with it the version.
    fs.appendFileSync(path.join(directory, 'page.css'), '/* the next version */\n');
    const worker = path.join(directory, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/const version = '[0-9a-f]+'/, "const version = 'next'"));

    // Found at the next visit, it waits: the open page keeps its version.
    await page.reload();
    await waitForPrompt(page, introPrompt);
    await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null);
    assert.strictEqual(await css(page), oldCss);
    assert.deepStrictEqual((await page.evaluate(() => caches.keys())).sort(), [old, 'kadlemor-next'].sort());

    // The old page closed, the next visit is the new version alone.
    await page.close();
    page = await openTab(browser, desktop(1280, 800));
    await page.goto(server.url);
    await page.waitForFunction(async () => (await caches.keys()).join() === 'kadlemor-next');
    assert.match(await css(page), /the next version/);
    await waitForPrompt(page, introPrompt);
    assert.deepStrictEqual(page.errors, []);
  }, directory);
});

// Every name and text in chromium's accessibility tree of the page.
async function accessibleTexts(page) {
  const texts = [];
  const walk = node => {
    if (node.name) texts.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  return texts;
}

// Whether the text shows in the accessibility tree; xterm.js brings the
// screen's rows there within a second of a change.
async function readable(page, text, timeout = 5000) {
  const until = Date.now() + timeout;
  for (;;) {
    if ((await accessibleTexts(page)).some(t => t.includes(text))) return true;
    if (Date.now() > until) return false;
    await new Promise(r => setTimeout(r, 100));
  }
}

// axe-core's critical and serious findings on the page; the PC's palette
// inside the terminal is the program's, so the terminal's cells are left
// out of the contrast rule alone.
async function seriousViolations(page) {
  await page.addScriptTag({ content: axe.source });
  const found = await page.evaluate(async () => {
    const all = await window.axe.run(document, { rules: { 'color-contrast': { enabled: false } } });
    const contrast = await window.axe.run({ exclude: [['#terminal .xterm-rows']] },
                                          { runOnly: ['color-contrast'] });
    return all.violations.concat(contrast.violations)
      .filter(v => v.impact === 'critical' || v.impact === 'serious')
      .map(v => `${v.id} (${v.impact}): ${v.nodes.map(n => n.target.join(' ')).join(', ')}`);
  });
  return found;
}

test('the screen is read aloud: its text in the accessibility tree, and axe finds nothing serious', async () => {
  await withBrowser(async (browser, server) => {
    for (const viewport of [desktop(1280, 800), phone(390, 844)]) {
      const what = `${viewport.width}x${viewport.height}`;
      const page = await openTab(browser, viewport);
      await page.goto(server.url);
      await page.click('#terminal');
      await answer(page, [[introPrompt, ' ']], typed(page));
      await waitForPrompt(page, firstQuestion);
      assert.ok(await readable(page, 'Zadej typ CPU'), `${what}: question 1 is in the accessibility tree`);
      for (const key of ['Enter', 'Esc', 'Backspace', 'Ctrl-C']) {
        assert.ok(await page.$(onScreenKey(key)), `${what}: a button named ${key}`);
      }
      assert.deepStrictEqual(await seriousViolations(page), [], `${what}: axe-core's critical and serious findings`);

      // The control that turns it off, and on again.
      const control = '::-p-aria([name="Text obrazovky pro odecitac obrazovky"][role="checkbox"])';
      await page.click(control);
      assert.ok(!(await accessibleTexts(page)).some(t => t.includes('Zadej typ CPU')), `${what}: turned off`);
      await page.click(control);
      assert.ok(await readable(page, 'Zadej typ CPU'), `${what}: on again`);
      assert.deepStrictEqual(page.errors, []);
      await page.close();
    }
  });
});
