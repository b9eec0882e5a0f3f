#!/usr/bin/python3
"""Echo latency of the door for a remote caller on a pty: the time from writing one key on
the caller's side to reading its echo, at a form field (the issuing bank), over many keys
(a letter, then Backspace, which comes back as BS blank BS).
Usage: bench/echo_latency.py [--build DIR] [--keys 1000]"""

import os
import statistics
import time

import bench_common as bc

e2e = bc.e2e


def main():
    args = bc.parse(__doc__, [("--keys", dict(type=int, default=1000))])
    door_dir = e2e.DoorDir()
    door_dir.write_door_sys()
    door = e2e.RemoteDoor(door_dir)
    try:
        c = door.caller
        e2e.through_introduction(c)
        e2e.fill_form(c, stop_after="bank")
        c.expect("(HARBOR BANK")
        for _ in "HARBOR BANK":  # an empty field, so letters never meet its end
            c.send(b"\x08")
        c.expect("(              )")
        c.stop_reading()  # from here on the bench reads the line itself
        fd = door.caller_fd
        keys = [(b"A", b"A"), (b"\x08", b"\x08 \x08")]
        micros = []
        for i in range(args.keys):
            key, echo = keys[i % 2]
            got = b""
            start = time.perf_counter_ns()
            os.write(fd, key)
            while not got.endswith(echo):
                got += os.read(fd, 64)
            micros.append((time.perf_counter_ns() - start) / 1000)
        micros.sort()
        print(f"echo latency over {len(micros)} keys at a form field: "
              f"median {statistics.median(micros):.0f} us, "
              f"p99 {micros[len(micros) * 99 // 100]:.0f} us, max {micros[-1]:.0f} us")
    finally:
        door.close()
        door_dir.cleanup()


if __name__ == "__main__":
    main()
