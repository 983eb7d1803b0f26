// Whole runs of the web build under node, compared byte for byte with the
// native program on a pseudo-terminal typing the same keys.
'use strict';

const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');
const zlib = require('node:zlib');
const { benchmarkScript, withAnswer, cutAt, runNative, runWeb, temporaryDirectory, pageDir } = require('./support.js');

const fileOffer = 'Prejete si zapsat vysledek testu do souboru? (A/N): ';
const printOffer = 'Prejete si vysledek testu vytisknout? (A/N): ';
const continuePrompt = 'Pokracujte libovolnou klavesou...\r\n';
// The total of the benchmark's answers.
const totalLine = '║ Celkova pouzitelnost vaseho systemu je:  4299 jednotek pouzitelnosti.       ║';

// The script with "A" at an offer, and a key for the continue prompt after it.
function answeringYes(steps, offer) {
  const at = steps.findIndex(s => s[0] === offer);
  return steps.slice(0, at).concat([[offer, 'a\r'], [continuePrompt, ' ']], steps.slice(at + 1));
}

function assertSameBytes(web, native, what) {
  if (!web.equals(native)) {
    let at = 0;
    while (at < web.length && web[at] === native[at]) at++;
    assert.fail(`${what} differ from byte ${at} on (web ${web.length} bytes, native ${native.length}):\n` +
                `web:    ${JSON.stringify(web.subarray(at, at + 80).toString('latin1'))}\n` +
                `native: ${JSON.stringify(native.subarray(at, at + 80).toString('latin1'))}`);
  }
}

test('the benchmark run shows the same bytes and ends with the same status', async () => {
  const steps = benchmarkScript();
  const web = await runWeb(steps);
  const native = runNative(steps, temporaryDirectory());
  assertSameBytes(web.output, native.output, 'the screens');
  assert.strictEqual(web.status, 0);
  assert.strictEqual(native.status, 0);
  assert.ok(web.output.toString('utf8').includes(totalLine), 'the final screen shows the total');
  assert.deepStrictEqual(web.files, [], 'no result file without an "A"');
  assert.deepStrictEqual(web.printouts, [], 'no printout without an "A"');
});

test('on a light page background the run shows the black screen, as natively', async () => {
  const steps = benchmarkScript();
  const web = await runWeb(steps, { background: '#ffffff' });
  const native = runNative(steps, temporaryDirectory(), { background: 'rgb:ffff/ffff/ffff' });
  assertSameBytes(web.output, native.output, 'the screens');
  // The black background comes with the first colour.
  assert.ok(web.output.toString('latin1').includes('\x1b[c\x1b[0;40;94m'), 'black behind the first text');
});

test('the result file is the native one, byte for byte, and reaches the page once', async () => {
  const steps = answeringYes(benchmarkScript(), fileOffer);
  const web = await runWeb(steps);
  const directory = temporaryDirectory();
  const native = runNative(steps, directory);
  assertSameBytes(web.output, native.output, 'the screens');
  assert.strictEqual(web.status, 0);
  const nativeFile = fs.readFileSync(path.join(directory, 'vysledek.txt'));
  assert.strictEqual(web.files.length, 1);
  assertSameBytes(web.files[0], nativeFile, 'the result files');
  assertSameBytes(Buffer.from(web.fs.readFile('vysledek.txt')), nativeFile, 'the file in the file system');
  // A new file under the usual umask of 022.
  assert.strictEqual(web.fs.stat('vysledek.txt').mode & 0o7777, 0o644);
  // Code page 437 and CR LF, as a DOS viewer wants them.
  assert.strictEqual(nativeFile.length, 2025 + 0 + nativeFile.toString('latin1').split('\r\n')[30].length + 2);
  assert.ok(nativeFile.includes(Buffer.from([0xc9, 0xcd, 0xcd])), 'box characters in code page 437');
  assert.ok(nativeFile.subarray(-2).equals(Buffer.from('\r\n')));
});

// The box characters of the printout, code page 437 to Unicode.
const boxGlyphs = new Map([
  [0xc9, '╔'], [0xcd, '═'], [0xbb, '╗'], [0xba, '║'], [0xcc, '╠'], [0xb9, '╣'], [0xc8, '╚'], [0xbc, '╝'],
  [0xcb, '╦'], [0xce, '╬'], [0xca, '╩'], [0xd1, '╤'], [0xd8, '╪'], [0xcf, '╧'], [0xb3, '│'],
]);

test('the printout is the file without its first three lines, in Unicode glyphs', async () => {
  const steps = answeringYes(answeringYes(benchmarkScript(), fileOffer), printOffer);
  const web = await runWeb(steps);
  assert.strictEqual(web.status, 0);
  assert.strictEqual(web.printouts.length, 1);
  const file = web.files[0];
  const expected = Array.from(file.subarray(0, file.length - 2), byte => {
    if (byte < 0x80) return String.fromCharCode(byte);
    assert.ok(boxGlyphs.has(byte), `an unexpected byte ${byte} in the file`);
    return boxGlyphs.get(byte);
  }).join('').split('\r\n').slice(3).join('\n') + '\n';
  assert.strictEqual(web.printouts[0], expected);
  assert.strictEqual(web.printouts[0].split('\n').length, 29);
  assert.ok(web.output.toString('utf8').includes('Vysledek testu se tiskne...\r\n'));
});

test('a print dialog that cannot be opened is a failed printout with its reason', async () => {
  const steps = answeringYes(benchmarkScript(), printOffer);
  const web = await runWeb(steps, { print: async () => 'tisk zakazan' });
  assert.strictEqual(web.status, 0);
  assert.ok(web.output.toString('utf8').includes('Chyba: vysledek testu se nepodarilo vytisknout. (tisk zakazan)\r\n'));
});

test('Ctrl-C ends the run as the break key does on Linux', async () => {
  const steps = cutAt(benchmarkScript(), 'Zadej velikost cache: ', '12\x03');
  const web = await runWeb(steps);
  const native = runNative(steps, temporaryDirectory());
  assertSameBytes(web.output, native.output, 'the screens');
  assert.strictEqual(web.status, 255);
  assert.strictEqual(native.status, 255);
  assert.ok(web.output.toString('latin1').endsWith('Zadej velikost cache: ^C\r\n\x1b[0m\x1b[?7h\x1b[?25h'));
});

test('keys in one burst (a cursor key, Backspace, Ctrl-A) mean what they mean natively', async () => {
  // A line typed in one burst: a cursor key (ignored), Backspace (DEL from
  // the terminal), Ctrl-A wiping a wrong start, then the answer.
  const steps = withAnswer(benchmarkScript(), 'Zadej typ CPU: ', '5\x1b[A\x7f99\x0110\r');
  const web = await runWeb(steps);
  const native = runNative(steps, temporaryDirectory());
  assertSameBytes(web.output, native.output, 'the screens');
  assert.strictEqual(web.status, 0);
});

test('the page is under 200 kB as a browser fetches it from a server that compresses', () => {
  let total = 0;
  for (const name of fs.readdirSync(pageDir)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(pageDir, name)), { level: 9 }).length;
  }
  assert.ok(total < 200 * 1024, `the page is ${total} bytes with gzip`);
});
