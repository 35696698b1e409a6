"""The output folder, held by one run at a time. Snakemake locks a working
directory against a second run in it; two runs from two working directories
into one output folder would each write and remove the other's files. The
first run holds an flock on a file in the folder for as long as its snakemake
lives, which the system lets go of when the process ends however it ends (a
killed run leaves no lock behind); the file names the run that holds it, and
goes when that run ends."""
import atexit
import datetime
import fcntl
import os
import socket

NAME = ".tessel-workflow.lock"


class Busy(Exception):
    """The folder is held by another run; its text names the folder and the run."""


def holder():
    """The run of this process, as another run's refusal names it."""
    started = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S")
    return f"snakemake pid {os.getpid()} on {socket.gethostname()}, run from {os.getcwd()}, since {started}"


def hold(folder):
    """Takes the folder for this process, until it ends; Busy where another
    run holds it."""
    os.makedirs(folder, exist_ok=True)
    # Absolute: snakemake leaves its --directory before the process ends.
    path = os.path.abspath(os.path.join(folder, NAME))
    while True:
        descriptor = os.open(path, os.O_RDWR | os.O_CREAT, 0o644)
        try:
            fcntl.flock(descriptor, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            other = os.read(descriptor, 4096).decode(errors="replace").strip() or "one that is starting"
            os.close(descriptor)
            raise Busy(f"{folder}: the output folder is in use by another run ({other})") from None
        # The run that held it may have removed the file between its open here
        # and the lock: then this lock is on a file no other run sees.
        try:
            mine = os.fstat(descriptor)
            named = os.stat(path)
            if (mine.st_dev, mine.st_ino) == (named.st_dev, named.st_ino):
                break
        except FileNotFoundError:
            pass
        os.close(descriptor)
    os.ftruncate(descriptor, 0)
    os.write(descriptor, (holder() + "\n").encode())
    atexit.register(release, descriptor, path)


def release(descriptor, path):
    """The file goes before the lock does, so that no run takes a file that is gone."""
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    os.close(descriptor)
