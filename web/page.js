// The page: an 80x25 xterm.js terminal in the PC's colours running the web
// build of kadlemor. The terminal stays reachable as window.term, so that
// anyone can read the screen back from its buffer.
import { Terminal } from './xterm.js';

// The PC's 16 text colours in the terminal's colour order.
const theme = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa', cursorAccent: '#000000',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const term = new Terminal({
  cols: 80, rows: 25, scrollback: 0, theme, allowProposedApi: true,
  fontFamily: getComputedStyle(document.body).fontFamily, fontSize: 16,
  // The PC's cursor: a blinking underline. The glyphs, the box characters
  // above all, are the monospace font's own.
  cursorStyle: 'underline', cursorBlink: true, drawBoldTextInBrightColors: false,
});
window.term = term;
term.open(document.getElementById('terminal'));
term.focus();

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

const host = KadlemorHost.createHost(term, { resultFile: saveResult, print, exit: ended });
state.textContent = 'Program bezi. Ctrl-C jej ukonci.';
createKadlemor({ host }).catch(error => {
  state.textContent = `Program nelze spustit: ${error}`;
});
