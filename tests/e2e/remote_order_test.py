#!/usr/bin/python3
"""A remote caller on a pty handed over as the door's stdio with a DOOR.SYS naming COM1:
a whole order seen through a terminal emulator, and a hangup in the middle of the form."""

import time
import unittest

import door_e2e as e2e


@e2e.needs_pyte
class RemoteOrderTest(unittest.TestCase):
    def setUp(self):
        self.dir = e2e.DoorDir()
        self.addCleanup(self.dir.cleanup)
        self.drop = self.dir.write_door_sys()
        self.counter = self.dir.read("QELCOUNT.ZQC")
        self.door = e2e.RemoteDoor(self.dir)
        self.addCleanup(self.door.close)
        self.caller = self.door.caller

    def test_whole_order_by_a_remote_caller(self):
        c = self.caller
        e2e.through_introduction(c)
        e2e.fill_form(c)
        shown = c.expect("Page Four")
        # The card number was echoed as stars only.
        self.assertNotIn(e2e.CARD.encode(), bytes(c.raw))
        e2e.confirm(c)
        transaction = e2e.finish_order(self, c)
        self.assertEqual(self.door.wait_exit(), 0)
        # The order desk discards the session at its end: the drop file is left alone.
        self.assertEqual(self.dir.read("DOOR.SYS"), self.drop)
        e2e.check_recorded(self, self.dir, transaction)
        self.assertNotEqual(self.dir.read("QELCOUNT.ZQC"), self.counter)
        self.assertEqual(self.dir.files_holding(e2e.CARD), [])

    def test_hangup_in_the_middle_of_the_form(self):
        c = self.caller
        e2e.through_introduction(c)
        e2e.fill_form(c, stop_after="holder")
        c.expect("(DANA WHITFIELD")  # typed and echoed, not yet entered
        started = time.monotonic()
        self.door.hang_up()
        self.assertEqual(self.door.wait_exit(timeout=5), 0)
        self.assertLess(time.monotonic() - started, 2.0)
        back = self.dir.read("DOOR.SYS")
        self.assertNotEqual(back, self.drop)
        self.assertEqual(len(back.split(b"\r\n")), 32, back)  # 31 lines, each with CR LF
        self.assertFalse(self.dir.file(e2e.RECORDS).exists())
        self.assertEqual(self.dir.read("QELCOUNT.ZQC"), self.counter)
        rec = self.dir.sysop_rec()
        self.assertFalse(any("Transaction Accepted" in line for line in rec), rec)
        self.assertEqual(self.dir.files_holding(e2e.CARD), [])


if __name__ == "__main__":
    e2e.main()
