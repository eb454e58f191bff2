#!/usr/bin/env python3
"""The idle cost under Wine: Vornelux.exe (the build with the simulated HID bus) running with no
game and one device present (an SLI-PRO, which shows the clock), measured over 60 s after its
start-up has settled: the CPU time of the program's process and of the wineserver that serves
it, and the program's resident memory and handle count at the start and the end."""

import argparse
import sys
import time
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from e2e_session import (SLI_PRO, ProgramRun, WineSession, add_program_arguments,  # noqa: E402
                         global_document, wineserver_cpu_ms)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_program_arguments(parser, "bench/idle_cost")
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--settle", type=float, default=15.0, help="seconds after start-up before measuring")
    args = parser.parse_args()

    session = WineSession(args.work)
    try:
        run = ProgramRun(session, args.program, args.probe, [SLI_PRO], global_document(4), {})
        run.start(until=ProgramRun.DEVICES_READY)
        time.sleep(args.settle)
        before, server_before, began = run.figures(), wineserver_cpu_ms(session.prefix), time.monotonic()
        time.sleep(args.seconds)
        after, server_after, elapsed = run.figures(), wineserver_cpu_ms(session.prefix), time.monotonic() - began
        reports = run.capture.mark()
        run.close()
        cpu = after["cpu_ms"] - before["cpu_ms"]
        print(f"idle for {elapsed:.0f} s, one device: program CPU {cpu} ms ({cpu / elapsed / 10:.2f} % of one core)")
        if server_before is not None and server_after is not None:
            server = server_after - server_before
            print(f"  wineserver CPU for it: {server} ms ({server / elapsed / 10:.2f} % of one core)")
        print(f"  resident memory {before['rss_kb']} KB at the start, {after['rss_kb']} KB at the end; working set "
              f"{before['working_set_kb']} KB and {after['working_set_kb']} KB; handles {before['handles']} and "
              f"{after['handles']}; {reports} reports written in all")
    finally:
        session.close()


if __name__ == "__main__":
    main()
