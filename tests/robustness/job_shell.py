"""A stand-in for an interactive shell with job control. Started as a session leader on a terminal, it
takes the terminal as its controlling terminal, runs one command as a job in a process group of its
own in the foreground, and obeys commands from a pipe, one a line:

  fg         the job in the foreground, continued
  bg         the job continued in the background
  kill       SIGTERM and SIGCONT to the job, as `kill %1` does
  signal N   signal N to the job's process group

It reports on another pipe, one a line: "started PID", "stopped SIG" and "exit STATUS" (a negative
status is the signal that ended the job). Like a shell it writes "Stopped" and "fg" on the terminal,
and like a line-editing shell it reads with echo off while the job is stopped, and gives the job the
terminal's settings back with fg."""

import fcntl
import os
import select
import signal
import sys
import termios

JOB_CONTROL_SIGNALS = (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGINT, signal.SIGQUIT)


def main():
    commands, reports, argv = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    tty = 0
    fcntl.ioctl(tty, termios.TIOCSCTTY, 0)
    for sig in JOB_CONTROL_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)

    def report(text):
        os.write(reports, (text + "\n").encode())

    job = os.fork()
    if job == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(tty, os.getpid())
        for sig in JOB_CONTROL_SIGNALS:
            signal.signal(sig, signal.SIG_DFL)
        os.close(commands)
        os.close(reports)
        os.execv(argv[0], argv)
    try:
        os.setpgid(job, job)
    except OSError:
        pass  # the job did it first
    os.tcsetpgrp(tty, job)
    report(f"started {job}")
    pending = b""
    job_mode = None  # the terminal's settings for the job, while the shell has its own
    while True:
        ready, _, _ = select.select([commands], [], [], 0.01)
        if ready:
            chunk = os.read(commands, 4096)
            pending += chunk
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                words = line.decode().split()
                if words == ["fg"] and job_mode is not None:
                    termios.tcsetattr(tty, termios.TCSANOW, job_mode)
                    job_mode = None
                obey(words, job, tty)
        pid, status = os.waitpid(job, os.WNOHANG | os.WUNTRACED)
        if pid == 0:
            continue
        if os.WIFSTOPPED(status):
            os.tcsetpgrp(tty, os.getpgrp())
            if job_mode is None:
                job_mode = termios.tcgetattr(tty)
                quiet = termios.tcgetattr(tty)
                quiet[3] &= ~termios.ECHO
                termios.tcsetattr(tty, termios.TCSANOW, quiet)
            os.write(tty, b"\r\n[1]+  Stopped                 newexp\r\n$ ")
            report(f"stopped {os.WSTOPSIG(status)}")
            continue
        os.tcsetpgrp(tty, os.getpgrp())
        if job_mode is not None:
            termios.tcsetattr(tty, termios.TCSANOW, job_mode)
        report(f"exit {os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status)}")
        return


def obey(words, job, tty):
    try:
        if words == ["fg"]:
            os.write(tty, b"fg\r\nnewexp\r\n")
            os.tcsetpgrp(tty, job)
            os.killpg(job, signal.SIGCONT)
        elif words == ["bg"]:
            os.killpg(job, signal.SIGCONT)
        elif words == ["kill"]:
            os.killpg(job, signal.SIGTERM)
            os.killpg(job, signal.SIGCONT)
        elif words[:1] == ["signal"]:
            os.killpg(job, int(words[1]))
    except ProcessLookupError:
        pass  # the job has just ended


if __name__ == "__main__":
    main()
