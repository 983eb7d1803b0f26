// The page: an 80x25 xterm.js terminal in the PC's colours running the web
// build of kadlemor, scaled to the window, with on-screen keys for a phone.
// The terminal stays reachable as window.term, so that anyone can read the
// screen back from its buffer.
import { Terminal } from './xterm.js';

Terminal.strings.promptLabel = 'Vstup terminalu';
Terminal.strings.tooMuchOutput = 'Prilis mnoho textu k predcteni, radky obrazovky lze projit po jednom';

// The PC's 16 text colours in the terminal's colour order.
const theme = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

// The screen's text for screen readers, on unless the user turned it off
// (remembered where the browser keeps the page's storage).
const reader = document.getElementById('reader');
const stored = { get: () => { try { return localStorage.getItem('kadlemor-reader'); } catch { return null; } },
                 set: value => { try { localStorage.setItem('kadlemor-reader', value); } catch { /* not kept */ } } };
reader.checked = stored.get() !== 'off';

const term = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme, allowProposedApi: true,
  fontFamily: getComputedStyle(document.body).fontFamily, fontSize: 16,
  screenReaderMode: reader.checked,
  // The PC's cursor: a blinking underline. The glyphs, the box characters
  // above all, are the monospace font's own.
  cursorStyle: 'underline', cursorBlink: true, drawBoldTextInBrightColors: false,
});
window.term = term;
const terminal = document.getElementById('terminal');
term.open(terminal);
term.focus();

// With the screen reader's text on, xterm.js leaves text that comes without
// a key press (a phone keyboard's word, dictation, an emoji) to the
// textarea, for the screen reader to echo; the terminal gets it from here,
// as it does with that text off.
let keyDown = false;
term.textarea.addEventListener('keydown', () => { keyDown = true; });
for (const end of ['keyup', 'blur']) term.textarea.addEventListener(end, () => { keyDown = false; });
term.textarea.addEventListener('input', event => {
  if (term.options.screenReaderMode && event.inputType === 'insertText' && event.data && !keyDown) {
    term.input(event.data, true);
  }
});

reader.addEventListener('change', () => {
  term.options.screenReaderMode = reader.checked;
  stored.set(reader.checked ? 'on' : 'off');
});

// The PC's 80x25 screen as large as the window allows, its shape kept: the
// font size is what makes it so. The panel (keys and texts) goes beside the
// terminal or below it, whichever leaves the terminal larger. The terminal
// keeps its 80 columns and 25 rows, so the program never sees a resize.
const screen = document.getElementById('screen');
const panel = document.getElementById('panel');
const keys = document.getElementById('keys');
function terminalSize() {
  const r = term.element.querySelector('.xterm-screen').getBoundingClientRect();
  return { width: r.width, height: r.height };
}
function fit() {
  const style = getComputedStyle(screen);
  const padding = parseFloat(style.paddingLeft);
  const gap = parseFloat(style.columnGap);
  const width = screen.clientWidth - 2 * padding;
  const height = window.innerHeight - 2 * padding;
  const now = terminalSize();
  const perPoint = { width: now.width / term.options.fontSize, height: now.height / term.options.fontSize };
  const room = [];
  screen.className = 'beside';
  room.push({ layout: 'beside', width: width - gap - panel.offsetWidth, height });
  screen.className = 'below';
  room.push({ layout: 'below', width, height: height - gap - keys.offsetHeight });
  for (const r of room) r.size = Math.min(r.width / perPoint.width, r.height / perPoint.height);
  const best = room[0].size >= room[1].size ? room[0] : room[1];
  screen.className = best.layout;
  // Cells are whole device pixels, so the size is not quite proportional:
  // a little smaller until it fits.
  let size = Math.max(1, Math.floor(best.size * 4) / 4);
  for (;;) {
    term.options.fontSize = size;
    const got = terminalSize();
    if ((got.width <= best.width && got.height <= best.height) || size <= 1) break;
    size = Math.max(1, size - 0.25);
  }
}
let fitting = 0;
window.addEventListener('resize', () => {
  cancelAnimationFrame(fitting);
  fitting = requestAnimationFrame(fit);
});
fit();
document.fonts.ready.then(fit);

// A tap on the terminal gives it the focus, which brings up a phone's
// keyboard.
terminal.addEventListener('click', () => term.focus());

// The on-screen keys type what their keys do, into the terminal's input as
// the keyboard does. A key pressed with the pointer leaves the focus where
// it was, so a phone's keyboard stays up.
for (const button of keys.querySelectorAll('button')) {
  button.addEventListener('mousedown', event => event.preventDefault());
  button.addEventListener('click', () => term.input(String.fromCharCode(Number(button.dataset.bytes)), true));
}

// xterm.js keeps blinking cells in its buffer but draws them steady: each
// run of them gets a cover that blinks.
let covers = [];
function showBlink() {
  for (const c of covers) c.dispose();
  covers = [];
  const buffer = term.buffer.active;
  const cell = buffer.getNullCell();
  for (let row = 0; row < term.rows; row++) {
    const line = buffer.getLine(buffer.baseY + row);
    if (!line) continue;
    for (let x = 0; x < term.cols;) {
      if (!line.getCell(x, cell) || !cell.isBlink()) {
        x++;
        continue;
      }
      const start = x;
      while (x < term.cols && line.getCell(x, cell) && cell.isBlink()) x++;
      const marker = term.registerMarker(row - buffer.cursorY);
      const cover = marker && term.registerDecoration({ marker, x: start, width: x - start, layer: 'top' });
      if (!cover) {
        if (marker) marker.dispose();
        continue;
      }
      cover.onRender(element => element.classList.add('kadlemor-blink'));
      covers.push(cover, marker);
    }
  }
}
term.onWriteParsed(showBlink);

const state = document.getElementById('state');
const link = document.getElementById('download');
let fileUrl = null;

// The file the program wrote, exactly its bytes: saved at once (the user has
// just asked for it) and kept as a link to save it again.
function saveResult(bytes) {
  if (fileUrl) URL.revokeObjectURL(fileUrl);
  fileUrl = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.href = fileUrl;
  document.getElementById('result').hidden = false;
  link.click();
  term.focus();
}

// The printout on a page of its own, in the browser's print dialog. The
// screen is drawn first; the browser does not tell whether the user printed.
async function print(text) {
  if (typeof window.print !== 'function') return 'tisk neni v tomto prohlizeci k dispozici';
  document.getElementById('printout').textContent = text;
  await new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
  window.print();
  term.focus();
  return '';
}

function ended(status) {
  window.kadlemorStatus = status;
  state.textContent = `Program skoncil, navratovy kod ${status}.`;
  document.getElementById('again').hidden = false;
}

// Running from its first output on; keys typed while it loads wait for it
// in the host's input, as a terminal keeps keys typed ahead. Once it runs,
// its files are cached for the next visit, without the network.
let running = false;
function output() {
  if (running) return;
  running = true;
  state.textContent = 'Program bezi. Ctrl-C jej ukonci.';
  if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
}

const host = KadlemorHost.createHost(term, { output, resultFile: saveResult, print, exit: ended });
createKadlemor({ host }).catch(error => {
  state.textContent = `Program nelze spustit: ${error}`;
});
