#!/usr/bin/env python3
"""End-to-end scenarios of Vornelux: the whole program (built with the simulated HID bus, see
simulated_devices_win.cpp) in a fresh Wine prefix under its own X server, found by stand-in
games, fed by their telemetry, checked on the reports its devices received and on its log.

The scenarios run one after the other in one run of the program, as a user's evening would:
start-up, Live for Speed, a switch to rFactor 2, F1 2020, Euro Truck Simulator 2 through the
SCS plug-in, a device plugged in and out, and the shutdown.

With --soak it runs ten minutes of 100 Hz telemetry instead, with a hot-plug every 30 s and a
game switch every minute, and prints the program's handle count and memory at the start, at
the start of every round of the four games and at the end; from the end of the first round on
they must not grow.
"""

import argparse
import sys
import threading
import time
import traceback
from datetime import datetime, timedelta

sys.dont_write_bytecode = True  # nothing of the run in the source tree

from e2e_session import (FANATEC, GP2, SIMDASH, SLI_F1, SLI_PRO, Failure, ProgramRun, PublishingGame,
                         StandInGame, TruckGame, UdpFeeder, WineSession, add_program_arguments, f1_2020_car_telemetry,
                         f1_2020_lap_data, free_udp_port, global_document, outgauge_packet, profile_document,
                         telemetry_record, truck_values)

RFACTOR2_MAPPING = "$Vornelux_v2_rFactor2$"
RFACTOR2_EVENT = "$Vornelux_v2_rFactor2Event$"
LFS_CAR = '\n        <car type="XFG" first="3000" second="4000" third="5000" max="6000" shift="7000" final="0" ' \
          'threshold="0" angle="0" />'
MONTHS = [b"Jan", b"Feb", b"Mar", b"Apr", b"May", b"Jun", b"Jul", b"Aug", b"Sep", b"Oct", b"Nov", b"Dec"]
BLANK = 0x20


# Reading the reports of each kind (byte 0 is the report id).

def sli_gear(report):
    return report[2]


def sli_rev_leds(report, count=13):
    return list(report[3:3 + count])


def sli_characters(report):
    return report[27:39]


def lit(count, total):
    return [1] * count + [0] * (total - count)


FANATEC_DIGIT_GLYPHS = [0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F]
FANATEC_GEAR_GLYPHS = [0x50, 0x54, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F]  # r, n, 1 to 9


def fanatec_block(report):
    return list(report[3:8])


SIMDASH_GEAR_GLYPHS = [0x09, 0x0D, 0x14, 0x9B, 0x9E, 0x3C, 0xAE, 0xAF, 0x16, 0xBF, 0xBE]
SIMDASH_DIGIT_GLYPHS = [0xD7, 0x14, 0xF2, 0xB6, 0x35, 0xA7, 0xE7, 0x16, 0xF7, 0xB7]
SIMDASH_INDICATOR_BIT = 0x40  # bit 6 of the gear byte and of rev byte 9 is an indicator LED


def simdash_gear(report):
    return report[14] & ~SIMDASH_INDICATOR_BIT


def simdash_rev(report):
    return report[8], report[9] & ~SIMDASH_INDICATOR_BIT


def simdash_digits(report, first, count):
    positions = [2, 3, 4, 5, 7, 6, 10, 11, 12, 15, 17, 16]  # digit position -> report byte
    return [report[positions[p]] for p in range(first, first + count)]


def gp2_gear(report):
    return report[2]


def gp2_rev(report):
    return list(report[3:8])


def off_reports():
    """What each device shows once the program has switched it off for good."""
    return {
        SLI_PRO: bytes([0, 1, BLANK] + [0] * 24 + [BLANK] * 12 + [0] * 15),
        FANATEC: bytes([0, 0xF8, 0x09, 0x08, 0, 0, 0, 0]),
        SIMDASH: bytes([0, 0x86, 1] + [0] * 18 + [1] + [0] * 43),
        GP2: bytes([0, 1] + [0] * 29),
    }


class Evening:
    """One run of the program and the games around it."""

    def __init__(self, args, session):
        self.args = args
        self.session = session
        self.outgauge_port = free_udp_port()
        self.outsim_port = free_udp_port()
        profile = lambda cars="": profile_document(self.outgauge_port, self.outsim_port, cars)
        self.run = ProgramRun(session, args.program, args.probe, [SLI_PRO, FANATEC, SIMDASH, GP2],
                              global_document(), {"lfs.xml": profile(LFS_CAR), "rfactor2.xml": profile(),
                                                  "f1_2020.xml": profile(), "ets2.xml": profile()})
        self.capture = self.run.capture
        self.log = self.run.log
        self.outgauge = UdpFeeder(self.outgauge_port)
        self.f1 = UdpFeeder(self.outsim_port)
        self.games = {}

    def close(self):
        self.outgauge.stop()
        self.f1.stop()

    def game(self, name, starter):
        self.games[name] = starter()
        return self.games[name]

    def stop_game(self, name):
        self.games.pop(name).stop()

    def start_lfs(self):
        return self.game("lfs", lambda: StandInGame(self.session, self.args.stand_in_game, "LFS.exe"))

    def start_rfactor2(self, block):
        return self.game("rfactor2", lambda: PublishingGame(self.session, self.args.stand_in_game, "rFactor2.exe",
                                                            RFACTOR2_MAPPING, RFACTOR2_EVENT, block))

    def start_f1(self):
        return self.game("f1", lambda: StandInGame(self.session, self.args.stand_in_game, "F1_2020_dx12.exe"))

    def start_truck(self, values):
        return self.game("ets2", lambda: TruckGame(self.session, self.args.truck_game, self.args.scs_plugin,
                                                   "eurotrucks2.exe", values))

    def feed_lfs(self, **fields):
        packet = outgauge_packet(**fields)
        self.outgauge.feed(lambda frame: [packet])

    def feed_f1(self, **fields):
        self.f1.feed(lambda frame: [f1_2020_lap_data(frame), f1_2020_car_telemetry(frame, **fields)])


def expect(condition, message):
    if not condition:
        raise Failure(message)


def expect_equal(actual, expected, what):
    if actual != expected:
        raise Failure(f"{what}: {actual!r}, expected {expected!r}")


# The scenarios, in the order they run.

def start_up(e):
    """The program starts with its four devices, plays the start-up animation, then shows the clock."""
    shown_after = e.run.start()
    print(f"    main window shown {shown_after:.2f} s after the start")
    e.log.wait_for("2: Hardware ready to go")
    for device in (SLI_PRO, FANATEC, SIMDASH, GP2):
        serial = next(line for line in device.facts.splitlines() if line.startswith("serial ")).split(" ", 1)[1]
        expect(f"0: Didn't find device match in config for serial: {serial}" in e.log.lines(),
               f"{device.name} was not registered")
    e.capture.wait_for("the start-up animation", SLI_PRO, lambda r: sli_characters(r)[2:10] == b"voRnelux")
    e.capture.wait_for("its creation's sleep report", SIMDASH, lambda r: r[1] == 0x86)
    e.capture.wait_for("the clock while no game runs", SLI_PRO, showing_the_clock, timeout=10)


def showing_the_clock(report):
    """The SLI-PRO clock: hours at 1-2, minutes at 3-4, the day at 6-7, the month at 9-11."""
    characters = sli_characters(report)
    if sli_gear(report) != BLANK or characters[0] != BLANK or characters[5] != BLANK:
        return False
    now = datetime.now()
    for moment in (now - timedelta(minutes=1), now, now + timedelta(minutes=1)):
        hours = [BLANK if moment.hour < 10 else moment.hour // 10, moment.hour % 10]
        minutes = [moment.minute // 10, moment.minute % 10]
        shown = [characters[1], characters[2] & 0x7F, characters[3] & 0x7F, characters[4]]
        if shown == hours + minutes and characters[9:12] == MONTHS[moment.month - 1]:
            return True
    return False


def live_for_speed(e):
    """OutGauge on loopback reaches the SLI-PRO: gear digit, rev LEDs, display; after a time-out the clock."""
    mark = e.capture.mark()
    e.start_lfs()
    # Third gear at 6500 rpm, 30 m/s, half a tank; the car's rpm points put the rev bar at 83 %.
    e.feed_lfs(gear=4, rpm=6500.0, speed=30.0, fuel=0.5)
    report = e.capture.wait_for("third gear from OutGauge", SLI_PRO, lambda r: sli_gear(r) == 3, mark)
    e.capture.wait_for("the rev bar at 83 %", SLI_PRO, lambda r: sli_rev_leds(r) == lit(11, 13), report.index)
    live = e.capture.of(SLI_PRO, report.index)[-1]
    # Fuel "F50" at 0, the speed 108 km/h at 3, the lap time 0 at 6, with the SLI-PRO's dots.
    expect_equal(list(sli_characters(live.data)), [ord("F"), 5, 0x80, 0x81, 0, 8, 0x80, 0x80, 0x80, 0, 0, 0],
                 "the SLI-PRO's characters")
    expect_equal(list(live.data[16:27]), [0] * 11, "the SLI-PRO's indicator LEDs")

    mark = e.capture.mark()
    timeouts = e.log.count("4: Socket timeout")
    e.outgauge.feed(None)  # the game pauses
    e.log.wait_for("4: Socket timeout", more_than=timeouts, timeout=10)
    off = e.capture.wait_for("switched off after the time-out", SLI_PRO,
                             lambda r: r[2:39] == bytes([BLANK] + [0] * 24 + [BLANK] * 12), mark)
    e.capture.wait_for("the clock after the time-out", SLI_PRO, showing_the_clock, off.index, timeout=10)


def switch_to_rfactor2(e):
    """A game switch from Live for Speed to rFactor 2 (no Live for Speed data after it); rFactor 2's
    mapping reaches the Fanatec wheel: rev LEDs, gear, then speed, and the steering range."""
    e.feed_lfs(gear=4, rpm=6500.0, speed=30.0, fuel=0.5)
    mark = e.capture.mark()
    e.capture.wait_for("live again after the pause", SLI_PRO, lambda r: sli_gear(r) == 3, mark)
    mark = e.capture.mark()
    e.start_rfactor2(telemetry_record(gear_code=6, rpm=7360.0, max_rpm=8000.0, speed=50.0))
    time.sleep(1.5)
    e.stop_game("lfs")  # its OutGauge datagrams keep coming
    fifth = e.capture.wait_for("fifth gear from rFactor 2", SLI_PRO, lambda r: sli_gear(r) == 5, mark)
    time.sleep(2.0)
    late = [r for r in e.capture.of(SLI_PRO, fifth.index) if sli_gear(r.data) == 3]
    expect(not late, f"Live for Speed's gear reached the SLI-PRO after rFactor 2's: report {late[:1]}")
    expect("6: rfactor2.exe" in e.log.lines(), "the log does not name rFactor 2 as detected")

    # 7360 of 8000 rpm with the rev lights starting at 84 %: half the bar, LEDs 0 to 4.
    e.capture.wait_for("rev LEDs 0 to 4", FANATEC, lambda r: fanatec_block(r) == [0x08, 0x01, 0xF0, 0, 0], mark)
    gear = e.capture.wait_for("fifth gear after the gear change", FANATEC,
                              lambda r: fanatec_block(r) == [1, 2, 0, FANATEC_GEAR_GLYPHS[6], 0], mark)
    speed = [1, 2] + [FANATEC_DIGIT_GLYPHS[d] for d in (1, 8, 0)]
    e.capture.wait_for("180 km/h once the gear has been shown", FANATEC, lambda r: fanatec_block(r) == speed,
                       gear.index)
    steering = [r for r in e.capture.of(FANATEC) if list(r.data) == [0, 0xF8, 0x81, 0x84, 0x03, 0, 0, 0]]
    expect_equal(len(steering), 1, "steering range packets of 900 degrees")


def f1_2020(e):
    """F1 2020 datagrams on the OutSim port reach the SimDash: gear, rev LEDs, speed."""
    mark = e.capture.mark()
    e.start_f1()
    e.feed_f1(speed_kmh=180, gear=7, rev_percent=60)
    e.stop_game("rfactor2")
    e.capture.wait_for("seventh gear from F1 2020", SIMDASH, lambda r: simdash_gear(r) == SIMDASH_GEAR_GLYPHS[8],
                       mark)
    # 60 % lights 9 of the 15 rev LEDs: all of byte 8 and LED 8 in byte 9.
    report = e.capture.wait_for("rev LEDs 0 to 8", SIMDASH, lambda r: simdash_rev(r) == (0xFF, 0x10), mark)
    expect_equal(simdash_digits(report.data, 3, 3), [SIMDASH_DIGIT_GLYPHS[d] for d in (1, 8, 0)],
                 "the speed at digits 3 to 5")


def euro_truck_simulator(e):
    """The SCS plug-in in the 64-bit stand-in truck game reaches the 32-bit program and the GP2; no F1
    data after the switch."""
    mark = e.capture.mark()
    e.start_truck(truck_values(gear=3, rpm=2300.0, speed=20.0, rpm_limit=2500.0))
    e.stop_game("f1")  # its datagrams keep coming
    # Third gear is gear code 4, shown as 2 by a GP2 of release 0103.
    third = e.capture.wait_for("third gear from the truck", GP2, lambda r: gp2_gear(r) == 2, mark)
    # 2300 of 2500 rpm from 84 %: half the bar.
    e.capture.wait_for("the rev bar at 50 %", GP2, lambda r: gp2_rev(r) == [0xFF, 0x7F, 0, 0, 0x0F], mark)
    truck = e.capture.wait_for("the truck's gear", SIMDASH, lambda r: simdash_gear(r) == SIMDASH_GEAR_GLYPHS[4],
                               third.index)
    time.sleep(1.0)
    late = [r for r in e.capture.of(SIMDASH, truck.index) if simdash_gear(r.data) == SIMDASH_GEAR_GLYPHS[8]]
    expect(not late, "F1 2020's gear reached the SimDash after the truck's")
    e.f1.feed(None)


def plug_in_and_out(e):
    """An SLI-F1 plugged in while the truck drives gets its output; unplugged, it is let go and the
    others go on."""
    events = e.log.count("4: HARDWARE: hardware hotplug event")
    mark = e.capture.mark()
    e.run.plug_in(SLI_F1)
    e.log.wait_for("4: HARDWARE: hardware hotplug event", more_than=events)
    # Gear code 4 and 50 % on the SLI-F1's 15 rev LEDs: 8 lit.
    e.capture.wait_for("the truck's gear and rev bar", SLI_F1,
                       lambda r: sli_gear(r) == 3 and sli_rev_leds(r, 15) == lit(8, 15), mark)
    found = "2: Hardware found on ID: 4 name: SLI-F1 vendor: Stand-in ver: 1.0 ser: E2E-SLI-F1"
    expect_equal(e.log.count(found), 1, "enumerations that found the SLI-F1")
    e.run.unplug(SLI_F1)
    e.log.wait_for("4: HARDWARE: hardware hotplug event", more_than=events + 1)
    e.log.wait_for("2: Hardware ready to go", more_than=2)
    failed_writes = e.log.count("1: Error sending SLI DataPacket")
    after = e.capture.mark()
    e.games["ets2"].feed(truck_values(gear=4, rpm=2300.0, speed=20.0, rpm_limit=2500.0))
    e.capture.wait_for("fourth gear after the removal", GP2, lambda r: gp2_gear(r) == 3, after)
    e.capture.wait_for("fourth gear after the removal", SLI_PRO, lambda r: sli_gear(r) == 4, after)
    expect_equal(e.log.count(found), 1, "enumerations that found the SLI-F1")
    expect_equal(e.log.count("1: Error sending SLI DataPacket"), failed_writes,
                 "writes to the removed SLI-F1 after the re-enumeration")
    expect(e.run.process.poll() is None, "the program ended")


def shutdown(e):
    """Closing the main window ends the program with code 0 and leaves every device off."""
    code = e.run.close()
    expect_equal(code, 0, "the exit code")
    for device, off in off_reports().items():
        reports = e.capture.of(device)
        expect(reports, f"{device.name} got no report at all")
        expect_equal(reports[-1].data.hex(" "), off.hex(" "), f"the last report of the {device.name}")
    display_off = [0, 0xF8, 0x09, 0x01, 0x02, 0, 0, 0]
    expect_equal(list(e.capture.of(FANATEC)[-2].data), display_off, "the Fanatec's report before the last")
    critical = [line for line in e.log.lines() if "CRITICAL" in line]
    expect(not critical, f"the log holds {critical}")


SCENARIOS = [start_up, live_for_speed, switch_to_rfactor2, f1_2020, euro_truck_simulator, plug_in_and_out,
             shutdown]


def run_scenarios(args, session):
    evening = Evening(args, session)
    failed = []
    try:
        for scenario in SCENARIOS:
            title = " ".join(scenario.__doc__.split())
            began = time.monotonic()
            try:
                scenario(evening)
                print(f"PASS {scenario.__name__} ({time.monotonic() - began:.1f} s): {title}", flush=True)
            except Failure as failure:
                failed.append(scenario.__name__)
                print(f"FAIL {scenario.__name__} ({time.monotonic() - began:.1f} s): {title}\n    {failure}",
                      flush=True)
    finally:
        evening.close()
    return failed


# The soak run.

SOAK_MINUTES = 10
HOT_PLUG_PERIOD = 30.0
SWITCH_PERIOD = 60.0


def soak(args, session):
    """Ten minutes of 100 Hz telemetry, a hot-plug every 30 s and a game switch every minute."""
    e = Evening(args, session)
    failed = []
    try:
        e.run.start()
        e.log.wait_for("2: Hardware ready to go")
        games = [soak_lfs, soak_rfactor2, soak_f1, soak_truck]
        started = time.monotonic()
        readings = []
        plugged = False
        stop_last = None
        for minute in range(args.soak_minutes):
            stop_last = switch_game(e, games[minute % len(games)], stop_last)
            for half in range(2):
                moment = started + minute * SWITCH_PERIOD + half * HOT_PLUG_PERIOD
                if half == 0 and minute % len(games) == 0:
                    time.sleep(max(0.0, moment + 20.0 - time.monotonic()))
                    readings.append((minute, e.run.figures()))
                    print(f"    minute {minute}: {readings[-1][1]}", flush=True)
                time.sleep(max(0.0, moment + HOT_PLUG_PERIOD - time.monotonic()))
                plugged = not plugged
                if plugged:
                    e.run.plug_in(SLI_F1)
                else:
                    e.run.unplug(SLI_F1)
        stop_last()
        final = e.run.figures()
        print(f"    end: {final}", flush=True)
        # The first round of every game and of the hot-plug loads code and makes the system's
        # one-time objects: growth is counted from the end of that round on.
        (first_minute, first), (last_minute, last) = readings[min(1, len(readings) - 1)], readings[-1]
        print(f"minute {first_minute} and minute {last_minute} (the same game connected, the same devices): "
              f"handles {first['handles']} and {last['handles']}, resident memory {first['rss_kb']} KB and "
              f"{last['rss_kb']} KB, working set {first['working_set_kb']} KB and {last['working_set_kb']} KB; "
              f"{e.capture.mark()} reports written", flush=True)
        if last["handles"] > first["handles"]:
            failed.append("handles grew")
        for memory in ("rss_kb", "working_set_kb"):
            if last[memory] > first[memory] * 1.05 + 1024:
                failed.append(f"memory grew ({memory})")
        code = e.run.close()
        if code != 0:
            failed.append(f"exit code {code}")
        for device, off in off_reports().items():
            if e.capture.of(device)[-1].data != off:
                failed.append(f"{device.name} not switched off")
        critical = [line for line in e.log.lines() if "CRITICAL" in line]
        if critical:
            failed.append(f"log: {critical[:3]}")
    except Failure as failure:
        failed.append(str(failure))
    finally:
        e.close()
    for failure in failed:
        print(f"FAIL soak: {failure}")
    if not failed:
        print("PASS soak")
    return failed


def switch_game(e, start_next, stop_last):
    stop_next = start_next(e)
    if stop_last:
        time.sleep(1.5)
        stop_last()
    return stop_next


def soak_lfs(e):
    game = e.start_lfs()
    e.outgauge.feed(lambda frame: [outgauge_packet(gear=2 + frame // 200 % 5, rpm=3000.0 + frame % 400 * 10.0)])

    def stop():
        game.stop()
        e.outgauge.feed(None)
        e.games.pop("lfs")
    return stop


def changing(game, values):
    """Feeds the game values(step) every 100 ms, step by step, until the returned stop is called."""
    running = threading.Event()
    running.set()

    def vary():
        step = 0
        while running.is_set():
            game.feed(values(step))
            step += 1
            time.sleep(0.1)
    threading.Thread(target=vary, daemon=True).start()
    return running.clear


def soak_rfactor2(e):
    game = e.start_rfactor2(telemetry_record())
    stop_changing = changing(game, lambda step: telemetry_record(gear_code=2 + step // 20 % 6,
                                                                 rpm=6000.0 + step % 20 * 100.0))

    def stop():
        stop_changing()
        e.stop_game("rfactor2")
    return stop


def soak_f1(e):
    e.start_f1()
    e.f1.feed(lambda frame: [f1_2020_lap_data(frame), f1_2020_car_telemetry(frame, gear=1 + frame // 200 % 7,
                                                                             rev_percent=frame % 101)])

    def stop():
        e.stop_game("f1")
        e.f1.feed(None)
    return stop


def soak_truck(e):
    game = e.start_truck(truck_values())
    stop_changing = changing(game, lambda step: truck_values(gear=1 + step // 20 % 8, rpm=1000.0 + step % 20 * 80.0))

    def stop():
        stop_changing()
        e.stop_game("ets2")
    return stop


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    add_program_arguments(parser, "e2e")
    parser.add_argument("--soak", action="store_true", help="the soak run instead of the scenarios")
    parser.add_argument("--soak-minutes", type=int, default=SOAK_MINUTES)
    args = parser.parse_args()

    began = time.monotonic()
    session = WineSession(args.work)
    print(f"fresh Wine prefix ready in {time.monotonic() - began:.1f} s ({args.work})", flush=True)
    try:
        failed = soak(args, session) if args.soak else run_scenarios(args, session)
    except Exception:
        traceback.print_exc()
        failed = ["driver"]
    finally:
        session.close()
    print(f"{'FAILED' if failed else 'passed'} after {time.monotonic() - began:.1f} s; program log, captured "
          f"reports and outputs in {args.work}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
