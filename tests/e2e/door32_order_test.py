#!/usr/bin/python3
"""The same order by a caller on a telnet socket named by DOOR32.SYS (a socketpair whose
other end the door inherits): telnet commands in the caller's bytes change no answer, and a
0xFF the door echoes goes out doubled."""

import unittest

import door_e2e as e2e

IAC_DO_ECHO = b"\xff\xfd\x01"
IAC_WILL_NAWS = b"\xff\xfb\x1f"
NAWS_80_BY_25 = b"\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0"


@e2e.needs_pyte
class Door32OrderTest(unittest.TestCase):
    def setUp(self):
        self.dir = e2e.DoorDir()
        self.addCleanup(self.dir.cleanup)
        self.dir.set_config_line(1, "DOOR32.SYS")
        self.door = e2e.RemoteDoor(self.dir, line="socket", telnet=True)
        self.addCleanup(self.door.close)
        self.drop = self.dir.read("DOOR32.SYS")

    def test_order_over_a_telnet_socket(self):
        c = self.door.caller
        c.send(IAC_DO_ECHO + IAC_WILL_NAWS)  # as a telnet client opens
        e2e.through_introduction(c)
        answers = dict(e2e.ORDER_ANSWERS)
        # Telnet commands inside fields that take any key, where a leak would show on the
        # receipt; an escaped 0xFF in the bank's name, which the door echoes back escaped.
        answers["holder"] = "DANA " + NAWS_80_BY_25.decode("cp437") + "WHITFIELD"
        answers["address"] = "12 MAIN" + IAC_DO_ECHO.decode("cp437") + " ST"
        answers["bank"] = "HARBOR\xa0\xa0BANK"  # cp437 0xFF 0xFF
        e2e.fill_form(c, answers)
        c.expect_raw(b"HARBOR\xff\xffBANK")
        shown = c.expect("Page Four")
        self.assertNotIn("\ufffd", shown)
        e2e.confirm(c)
        transaction = e2e.finish_order(self, c)
        self.assertEqual(self.door.wait_exit(), 0)
        e2e.check_recorded(self, self.dir, transaction)
        self.assertEqual(self.dir.read("DOOR32.SYS"), self.drop)  # never written back
        self.assertEqual(self.dir.files_holding(e2e.CARD), [])


if __name__ == "__main__":
    e2e.main()
