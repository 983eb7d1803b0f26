// The page's side of kadlemor's web build: Module.host, through which the
// program reaches its terminal (an xterm.js Terminal, or @xterm/headless
// under node), the clock, the print dialog and its own end, and which hands
// the result file to the page as soon as the program has written it.
//
// Loaded as a plain script in the page (window.KadlemorHost) and with
// require() under node.
(function (root, factory) {
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.KadlemorHost = factory();
  }
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  // Where the program writes it: the current directory of its file system.
  const resultFileName = 'vysledek.txt';

  function join(chunks) {
    let length = 0;
    for (const c of chunks) length += c.length;
    const all = new Uint8Array(length);
    let at = 0;
    for (const c of chunks) {
      all.set(c, at);
      at += c.length;
    }
    return all;
  }

  // term: the terminal (onData, onResize, write, cols, rows).
  // hooks, each optional:
  //   output(bytes)        every byte the program sends to the terminal
  //   resultFile(bytes)    the result file, each time it was written anew
  //   print(text)          shows the printout (a string of lines); resolves
  //                        to '' once the dialog was opened, else the reason
  //   exit(status)         the program is over
  //   background           '#rrggbb': the terminal's background, for a
  //                        terminal that does not answer the background
  //                        colour query itself (@xterm/headless); the host
  //                        answers in its place, as xterm.js in a page does
  function createHost(term, hooks) {
    hooks = hooks || {};
    const encoder = new TextEncoder();
    let input = [];
    let wake = null;
    let reply = new Uint8Array(0);
    let files = null;
    let lastFile = null;

    function wakeUp() {
      if (wake) {
        const w = wake;
        wake = null;
        w();
      }
    }

    term.onData(data => {
      input.push(encoder.encode(data));
      wakeUp();
    });
    // Bytes that are not text (an old mouse report), one byte per character.
    if (term.onBinary) {
      term.onBinary(data => {
        input.push(Uint8Array.from(data, c => c.charCodeAt(0) & 0xff));
        wakeUp();
      });
    }
    // A wait ends at a resize, so the program takes the new size at once.
    term.onResize(() => wakeUp());

    // The answer comes where the terminal parses the query, so it stands in
    // order between the cursor report and the device attributes.
    if (hooks.background) {
      const hex = hooks.background.slice(1);
      const channel = at => hex.slice(at, at + 2).repeat(2);
      const answer = encoder.encode(`\x1b]11;rgb:${channel(0)}/${channel(2)}/${channel(4)}\x1b\\`);
      term.parser.registerOscHandler(11, data => {
        if (data !== '?') return false;
        input.push(answer);
        wakeUp();
        return true;
      });
    }

    function identity(fs) {
      try {
        const s = fs.stat(resultFileName);
        return s.ino + ':' + s.size + ':' + s.mtime.getTime();
      } catch (e) {
        return null;
      }
    }

    // The program has written the file when it waits for a key next; it
    // replaces the file whole, so a new inode means a new result.
    function offerResultFile() {
      if (!files) return;
      const now = identity(files);
      if (now !== null && now !== lastFile) {
        lastFile = now;
        if (hooks.resultFile) hooks.resultFile(files.readFile(resultFileName));
      }
    }

    return {
      // The module, once made: its file system is watched for the result.
      attach(module) {
        files = module.FS;
        lastFile = identity(files);
      },
      now: () => performance.now(),
      columns: () => term.cols,
      rows: () => term.rows,
      write(bytes) {
        if (hooks.output) hooks.output(bytes);
        term.write(bytes);
      },
      // Resolves to the number of bytes waiting in takeReply(): 0 when the
      // time ran out (timeout in ms, null: no limit) or the size changed.
      async waitInput(timeout) {
        offerResultFile();
        if (input.length === 0) {
          await new Promise(resolve => {
            let timer = null;
            wake = () => {
              if (timer !== null) clearTimeout(timer);
              resolve();
            };
            if (timeout !== null) {
              timer = setTimeout(() => {
                wake = null;
                resolve();
              }, Math.max(0, Math.ceil(timeout)));
            }
          });
        }
        reply = join(input);
        input = [];
        return reply.length;
      },
      discardInput() {
        input = [];
      },
      async print(utf8) {
        const text = new TextDecoder().decode(utf8);
        let reason = 'tisk zde neni k dispozici';
        if (hooks.print) {
          try {
            reason = await hooks.print(text);
          } catch (e) {
            reason = String(e && e.message ? e.message : e);
          }
        }
        reply = encoder.encode(reason || '');
        return reply.length;
      },
      takeReply: () => reply,
      exit(status) {
        if (hooks.exit) hooks.exit(status);
      },
    };
  }

  return { createHost, resultFileName };
});
