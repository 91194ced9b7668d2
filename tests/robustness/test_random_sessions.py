"""A few hundred randomized sessions on a pseudo-terminal, as a job of a shell and as a session
leader: after each, the terminal must be as it was found and the output well formed."""

import os
import unittest

from random_sessions import Driver, replay_hint, run_sessions

SESSIONS = int(os.environ.get("NEWEXP_SESSIONS", "300"))


class RandomSessions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.described = {}
        cls.found = run_sessions(range(SESSIONS), described=cls.described)

    def assert_none(self, check):
        """No session with a fault of `check`; a failure names each seed, the steps of the first, and how
        to replay it."""
        faults = self.found.get(check, [])
        if faults:
            first = faults[0][0]
            self.fail(f"{len(faults)} sessions: " + "; ".join(f"seed {s}: {t}" for s, t in faults[:10]) +
                      f"\nseed {first}: {self.described[first]}\n{replay_hint(first)}")

    def test_every_session_ends_in_time(self):
        self.assert_none("end")

    def test_exit_status_is_a_normal_end_or_the_signal(self):
        self.assert_none("status")

    def test_terminal_settings_put_back(self):
        self.assert_none("terminal mode")

    def test_a_stop_stops_the_job(self):
        self.assert_none("stop")

    def test_modes_put_back_as_often_as_set(self):
        self.assert_none("modes")

    def test_a_resize_or_continue_shows_the_screen_or_asks_for_the_size_it_needs(self):
        self.assert_none("redraw")

    def test_output_well_formed(self):
        self.assert_none("well formed")

    def test_nothing_on_standard_error(self):
        self.assert_none("stderr")

    def test_no_answer_left_in_the_terminals_input(self):
        self.assert_none("answers left")

    def test_no_mode_set_that_nothing_asked_for(self):
        self.assert_none("unasked")

    def test_nothing_past_column_80_on_a_wider_terminal_that_wraps_at_once(self):
        self.assert_none("margins")


# Seeds that found faults, kept as fixed cases: (seed, the check it failed, what it found).
FAULT_SEEDS = [
    (7, "modes", "a stray SIGCONT to a session leader pushes the keyboard mode again"),
    (2, "modes", "a stray SIGCONT and two stops of a job on a small terminal: one push too many"),
    (6, "modes", "a job stopped and continued in the break's wait for a key, then killed: one push too many"),
    (2, "redraw", "a stop and fg of a job on a terminal too small"),
    (12, "redraw", "a stop and fg of a job on a terminal one row short"),
    (10, "redraw", "a burst of resizes ending at the size it had, too small"),
]


class FaultSeeds(unittest.TestCase):
    def test_seeds_that_found_faults(self):
        for seed, check, what in FAULT_SEEDS:
            with self.subTest(seed=seed, what=what):
                driver = Driver(seed, variants=False)
                faults = [t for c, t in driver.run() if c == check]
                self.assertEqual(faults, [], f"{driver.describe()} (variants off)")


if __name__ == "__main__":
    unittest.main()
