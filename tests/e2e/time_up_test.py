#!/usr/bin/python3
"""A remote caller with one minute left: warned at once, then put off when the minute runs
out while the door waits at a prompt (takes up to a minute of real time)."""

import time
import unittest

import door_e2e as e2e


@e2e.needs_pyte
class TimeUpTest(unittest.TestCase):
    def test_one_minute_left(self):
        d = e2e.DoorDir()
        self.addCleanup(d.cleanup)
        # The warning comes with the first print: start clear of a minute's last seconds so
        # the minute cannot end before it.
        e2e.wait_until(lambda: time.localtime().tm_sec < 55, 10, "a fresh minute")
        drop = d.write_door_sys(minutes=1)
        door = e2e.RemoteDoor(d)
        self.addCleanup(door.close)
        c = door.caller
        c.expect("You have 1 minute remaining.")
        c.expect("WELCOME TO THE ORDER DESK")
        c.expect("Press [ANY KEY] to continue:")
        # The caller reads and waits; the door must wake up by itself when the minute ends.
        c.expect("Sorry, but your time is up!", timeout=75)
        self.assertEqual(door.wait_exit(), 0)
        back = d.read("DOOR.SYS")
        self.assertNotEqual(back, drop)
        self.assertEqual(len(back.split(b"\r\n")), 32, back)
        self.assertEqual(c.raw.count(b"You have 1 minute remaining."), 1)


if __name__ == "__main__":
    e2e.main()
