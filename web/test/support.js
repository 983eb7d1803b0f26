// What the web build's tests share: the full-run script of the benchmark,
// runs of the web build under node on a headless xterm.js, and runs of the
// native program on a pseudo-terminal with the same keys.
'use strict';

const assert = require('node:assert');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { Terminal } = require('@xterm/headless');
const { createHost } = require('../host.js');

const root = path.resolve(__dirname, '../..');
const pageDir = process.env.KADLEMOR_PAGE_DIR || path.join(root, 'build-web/page');
const nativeProgram = process.env.KADLEMOR_NATIVE || path.join(root, 'build/kadlemor');

// The benchmark's scripted dialogue, read from its driver, so the web runs
// type what the benchmark types: [prompt, keys] for each step.
function benchmarkScript() {
  // A C string literal as JSON reads it: \xHH becomes \u00HH.
  const cString = s => JSON.parse(s.replace(/\\x([0-9a-fA-F]{2})/g, '\\u00$1'));
  const source = fs.readFileSync(path.join(root, 'bench/pty_driver.cpp'), 'utf8');
  const named = {};
  for (const m of source.matchAll(/const char\* const (\w+) = ("(?:[^"\\]|\\.)*");/g)) {
    named[m[1]] = cString(m[2]);
  }
  const table = source.slice(source.indexOf('dialogue() {'));
  const body = table.slice(table.indexOf('steps = {') + 9, table.indexOf('};'));
  const steps = [];
  const text = '(\\w+|"(?:[^"\\\\]|\\\\.)*")';
  for (const m of body.matchAll(new RegExp(`\\{${text}, ${text}\\}`, 'g'))) {
    const value = s => (s.startsWith('"') ? cString(s) : named[s]);
    steps.push([value(m[1]), value(m[2])]);
  }
  assert.ok(steps.length >= 27, `the benchmark's script was not found (${steps.length} steps)`);
  return steps;
}

// The script with the answer at one prompt changed.
function withAnswer(steps, prompt, keys) {
  const at = steps.findIndex(s => s[0] === prompt);
  assert.ok(at >= 0, `no step at "${prompt}"`);
  return steps.map((s, i) => (i === at ? [s[0], keys] : s));
}

// The script up to (and with) the step at this prompt, its keys replaced.
function cutAt(steps, prompt, keys) {
  const at = steps.findIndex(s => s[0] === prompt);
  assert.ok(at >= 0, `no step at "${prompt}"`);
  return steps.slice(0, at).concat([[prompt, keys]]);
}

function temporaryDirectory() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'kadlemor-web-'));
}

// The native program on a pseudo-terminal in `directory`, whose terminal
// reports its background as `background` (rgb:RRRR/GGGG/BBBB), black unless
// given.
function runNative(steps, directory, { background = null } = {}) {
  assert.ok(fs.existsSync(nativeProgram),
            `the native program is needed for the comparison: ${nativeProgram} (KADLEMOR_NATIVE)`);
  const answer = JSON.parse(execFileSync('python3', [path.join(__dirname, 'native-run.py'), nativeProgram, directory]
                                           .concat(background ? [background] : []),
                                         { input: JSON.stringify(steps), maxBuffer: 1 << 24 }));
  assert.strictEqual(answer.typed, steps.length, 'the native run did not reach every prompt');
  return { output: Buffer.from(answer.output, 'base64'), status: answer.status };
}

function indexOf(chunks, text, from) {
  return Buffer.concat(chunks).indexOf(text, from, 'latin1');
}

// The web build under node on an 80x25 headless xterm.js, which answers the
// cursor and device attributes queries itself; the host answers the
// background colour for it (`background`, the page's black unless given), as
// xterm.js does in the page. Each
// step's keys are typed once its prompt has appeared after the previous one.
// Resolves to the output bytes, the exit status, every result file handed to
// the page and every printout.
async function runWeb(steps, { timeout = 20000, print = null, background = '#000000' } = {}) {
  const createKadlemor = require(path.join(pageDir, 'kadlemor.js'));
  const term = new Terminal({ cols: 80, rows: 25, allowProposedApi: true });
  const chunks = [];
  const files = [];
  const printouts = [];
  let module = null;
  let step = 0;
  let searched = 0;
  let finish;
  const ended = new Promise(resolve => (finish = resolve));
  function typeWhenAsked() {
    while (step < steps.length) {
      const at = indexOf(chunks, steps[step][0], searched);
      if (at < 0) return;
      searched = at + Buffer.byteLength(steps[step][0], 'latin1');
      const keys = steps[step][1];
      step += 1;
      // As a user types: after the screen is there.
      setTimeout(() => term.input(keys, true), 1);
    }
  }
  const host = createHost(term, {
    background,
    output(bytes) {
      chunks.push(Buffer.from(bytes));
      typeWhenAsked();
    },
    resultFile: bytes => files.push(Buffer.from(bytes)),
    print: async text => {
      printouts.push(text);
      return print ? print(text) : '';
    },
    exit: status => finish(status),
  });
  const timer = setTimeout(() => finish('timeout'), timeout);
  module = await createKadlemor({
    host,
    wasmBinary: fs.readFileSync(path.join(pageDir, 'kadlemor.wasm')),
    print: () => {},
  });
  const status = await ended;
  clearTimeout(timer);
  const output = Buffer.concat(chunks);
  assert.notStrictEqual(status, 'timeout',
                        `the web run stopped at step ${step}; last output: ${JSON.stringify(output.subarray(-300).toString('latin1'))}`);
  return { output, status, files, printouts, typed: step, fs: module.FS };
}

module.exports = { benchmarkScript, withAnswer, cutAt, runNative, runWeb, temporaryDirectory, root, pageDir };
