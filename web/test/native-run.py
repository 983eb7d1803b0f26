#!/usr/bin/env python3
"""Runs the native kadlemor on an 80x25 pseudo-terminal and types a script.

Usage: native-run.py PROGRAM DIRECTORY [BACKGROUND] < steps.json

The steps are a JSON list of [prompt, keys]: the keys are typed once the
prompt has appeared in the output after the previous one. The terminal
answers the start-up queries as a fresh xterm.js on the page does (cursor
at 1;1, the background colour BACKGROUND as rgb:RRRR/GGGG/BBBB, black
unless given, device attributes of a VT100 with advanced video). The program runs in
DIRECTORY with a UTF-8 locale and colour. Prints JSON: the output bytes
(base64) and the exit status (a signal as 128 + its number).
"""
import base64, fcntl, json, os, pty, select, signal, struct, sys, termios, time

ANSWERS = {b"\x1b[6n": b"\x1b[1;1R", b"\x1b[c": b"\x1b[?1;2c",
           b"\x1b]11;?\x1b\\": b"\x1b]11;rgb:0000/0000/0000\x1b\\"}
TIMEOUT = 20.0


def main():
    program, directory = sys.argv[1], sys.argv[2]
    if len(sys.argv) > 3:
        ANSWERS[b"\x1b]11;?\x1b\\"] = b"\x1b]11;" + sys.argv[3].encode() + b"\x1b\\"
    steps = json.load(sys.stdin)
    env = {k: v for k, v in os.environ.items() if k not in ("NO_COLOR", "LC_ALL", "LC_CTYPE")}
    env.update(LANG="C.UTF-8", TERM="xterm-256color")
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execve(program, [program], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    output = bytearray()
    answered = 0
    searched = 0
    step = 0
    deadline = time.monotonic() + TIMEOUT
    status = None
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 65536)
            except OSError:
                chunk = b""
            if not chunk:
                break
            output += chunk
        # Queries answered in the order they came, each once.
        while True:
            found = [(output.find(q, answered), q) for q in ANSWERS]
            found = [(at, q) for at, q in found if at >= 0]
            if not found:
                break
            at, query = min(found)
            os.write(fd, ANSWERS[query])
            answered = at + len(query)
        if step < len(steps):
            prompt = steps[step][0].encode()
            at = output.find(prompt, searched)
            if at >= 0:
                searched = at + len(prompt)
                os.write(fd, steps[step][1].encode("latin-1"))
                step += 1
    else:
        os.kill(pid, signal.SIGKILL)
    _, raw = os.waitpid(pid, 0)
    status = os.waitstatus_to_exitcode(raw)
    json.dump({"output": base64.b64encode(bytes(output)).decode(),
               "status": status if status >= 0 else 128 - status,
               "typed": step}, sys.stdout)


if __name__ == "__main__":
    main()
