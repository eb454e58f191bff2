#!/usr/bin/env python3
"""Start to main window under Wine: the time from starting Vornelux.exe (the build with the
simulated HID bus, one SLI-PRO present) to its main window being shown, that is to the log line
written right after the window was shown and painted (the log at level 6, which writes it). The first start in a fresh prefix is
counted apart (Wine sets itself up for the program then); the others are the median and the
slowest of the runs, with the start-up animation (the default) and with "quickstart"."""

import argparse
import statistics
import sys
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from e2e_session import SLI_PRO, ProgramRun, WineSession, add_program_arguments, global_document  # noqa: E402


def starts(run, count):
    seconds = []
    for _ in range(count):
        run.log.path.unlink(missing_ok=True)
        seconds.append(run.start())
        run.close()
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_program_arguments(parser, "bench/start_time")
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    session = WineSession(args.work)
    try:
        for quickstart in (False, True):
            run = ProgramRun(session, args.program, args.probe, [SLI_PRO], global_document(6, quickstart), {})
            first = starts(run, 1)[0] if not quickstart else None
            seconds = starts(run, args.runs)
            label = 'with "quickstart"' if quickstart else "with the start-up animation"
            if first is not None:
                print(f"first start in a fresh prefix: {first * 1000:.0f} ms")
            print(f"start to main window {label}: median {statistics.median(seconds) * 1000:.0f} ms, "
                  f"slowest {max(seconds) * 1000:.0f} ms ({args.runs} runs)")
    finally:
        session.close()


if __name__ == "__main__":
    main()
