#!/usr/bin/python3
"""The ways out of the order desk short of an order, for a remote caller on a pty: a refused
card, a caller who quits on Page One, and a caller who arrives with no time left."""

import unittest

import door_e2e as e2e

CALL_LINE = "*******QEL*Charge Card Door 1.15" + e2e.CALLER


@e2e.needs_pyte
class ExitsTest(unittest.TestCase):
    def start(self, minutes=60):
        self.dir = e2e.DoorDir()
        self.addCleanup(self.dir.cleanup)
        self.drop = self.dir.write_door_sys(minutes=minutes)
        self.counter = self.dir.read("QELCOUNT.ZQC")
        self.door = e2e.RemoteDoor(self.dir)
        self.addCleanup(self.door.close)
        return self.door.caller

    def assert_nothing_recorded(self):
        self.assertFalse(self.dir.file(e2e.RECORDS).exists())
        self.assertEqual(self.dir.read("QELCOUNT.ZQC"), self.counter)

    def test_refused_card(self):
        c = self.start()
        e2e.through_introduction(c)
        answers = dict(e2e.ORDER_ANSWERS, card="4071222233334444")
        e2e.fill_form(c, answers)
        e2e.confirm(c, answers)
        c.expect("SORRY - That card cannot be confirmed at this time...")
        c.expect("Please exit and try again with another charge card...")
        c.expect("Press [ANY KEY] to continue:")
        c.enter()
        self.assertEqual(self.door.wait_exit(), 0)
        rec = self.dir.sysop_rec()
        self.assertEqual([line for line in rec if line], [rec[0]])  # the call line alone
        self.assertTrue(rec[0].startswith(CALL_LINE), rec)
        self.assert_nothing_recorded()
        self.assertEqual(self.dir.read("DOOR.SYS"), self.drop)
        self.assertEqual(self.dir.files_holding("4071222233334444"), [])

    def test_caller_quits_on_page_one(self):
        c = self.start()
        e2e.through_introduction(c)
        c.send("Q")
        c.enter()
        c.expect("You have terminated this program before completing all of the required")
        c.expect("information.  Therefore, no charge will appear on your credit card...")
        c.expect("Press [ANY KEY] to continue:")
        c.enter()
        self.assertEqual(self.door.wait_exit(), 0)
        rec = self.dir.sysop_rec()
        self.assertTrue(rec[0].startswith(CALL_LINE), rec)
        self.assertEqual(rec[1], "User quit before completing the required information...")
        self.assert_nothing_recorded()
        self.assertEqual(self.dir.read("DOOR.SYS"), self.drop)

    def test_no_time_left_on_arrival(self):
        c = self.start(minutes=0)
        c.expect("Sorry, but your time is up!")
        self.assertEqual(self.door.wait_exit(), 0)
        self.assertNotIn("Page One", c.display())
        self.assert_nothing_recorded()
        back = self.dir.read("DOOR.SYS")  # the session ended by time: written back
        self.assertNotEqual(back, self.drop)
        self.assertEqual(len(back.split(b"\r\n")), 32, back)


if __name__ == "__main__":
    e2e.main()
