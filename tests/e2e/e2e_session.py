"""What the end-to-end driver, the soak run and the program benchmarks share: a fresh Wine
prefix with its own wineserver and X server, the program built with the simulated HID bus and
the files it reads in its per-user folder, the simulated devices, the captured reports, the log,
stand-in games and the telemetry they send.

Every binary layout here is written from the published formats (OutGauge, the F1 2020 UDP
packets, the telemetry record of the rFactor-family plug-ins and the device reports), never
from the program's own declarations, which these tests are meant to check.
"""

import os
import shutil
import socket
import struct
import subprocess
import threading
import time
from dataclasses import dataclass
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
HID_CLASS = "{4d1e55b2-f16f-11cf-88cb-001111000030}"
PROGRAM_IMAGE = "Vornelux.exe"
WINDOW_TITLE = "Vornelux"


class Failure(Exception):
    """A check of a scenario failed."""


def wait_until(what, condition, timeout, period=0.05):
    """The first true value of condition() within timeout seconds; else a Failure naming what."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"{what}: not within {timeout:g} s")
        time.sleep(period)


def windows_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def write_atomically(path, data):
    path = Path(path)
    temporary = path.with_name(path.name + ".new")
    temporary.write_bytes(data if isinstance(data, bytes) else data.encode())
    os.replace(temporary, path)


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


# Simulated devices: the facts of a devices file (see tests/support/sim_hid_bus.h), with the
# report lengths and ids of the real device kinds.

@dataclass(frozen=True)
class Device:
    name: str
    path: str
    facts: str

    def declaration(self):
        return f"interface {self.path}\n{self.facts}"


def hid_path(vendor, product, tag, collection=""):
    return f"\\\\?\\hid#vid_{vendor}&pid_{product}{collection}#7&{tag}&0#{HID_CLASS}"


def simulated_device(name, ids, usage, reports, serial, product, collection="", more=""):
    """A device of the stand-in maker: ids "<vendor> <product> <release>", reports "<output>
    <input> <feature>" lengths; `more` adds facts."""
    vendor, product_id, _ = ids.split()
    facts = (f"ids {ids}\nusage {usage}\nreports {reports}\nserial {serial}\nmanufacturer Stand-in\n"
             f"product {product}\n{more}")
    return Device(name, hid_path(vendor, product_id, serial.lower(), collection), facts)


def fanatec_state_report(rim):
    """The 64-byte input report of a Fanatec wheel base; byte 30 names the rim."""
    report = bytearray(64)
    report[30] = rim
    return " ".join(f"{b:02x}" for b in report)


SLI_PRO = simulated_device("SLI-PRO", "1dd2 0103 0100", "1 4", "54 8 0", "E2E-SLI-PRO", "SLI-PRO")
SLI_F1 = simulated_device("SLI-F1", "1dd2 1110 0100", "1 4", "54 8 0", "E2E-SLI-F1", "SLI-F1")
FANATEC = simulated_device("Fanatec CSL Elite base", "0eb7 0e03 0100", "1 4", "8 64 0", "E2E-FANATEC",
                           "Stand-in wheel base", collection="&col01",
                           more=f"reportids 0\ninput {fanatec_state_report(2)}\nstreams\n")
SIMDASH = simulated_device("SimDash", "16d0 06c4 0100", "1 1", "65 65 0", "E2E-SIMDASH", "SimDash")
GP2 = simulated_device("GP2", "1dd2 2010 0103", "1 4", "31 8 0", "E2E-GP2", "Steering Wheel Display")


# Telemetry as the games send it.

def outgauge_packet(car=b"XFG", gear=4, speed=30.0, rpm=6500.0, fuel=0.5, lights=0):
    """A 92-byte OutGauge datagram; gear 0 is reverse, 1 neutral, 2 first."""
    return struct.pack("<I4sHBBfffffffIIfff16s16s", 0, car, 0, gear, 1, speed, rpm, 0.0, 90.0, fuel, 3.0,
                       95.0, 0, lights, 0.8, 0.0, 0.0, b"", b"")


F1_2020_CARS = 22


def f1_2020_packet(packet_id, frame, element, element_size, packet_size):
    """An F1 2020 datagram: the 24-byte header, the player's (car 0) element, the other cars zero."""
    header = struct.pack("<HBBBBQfIBB", 2020, 1, 0, 1, packet_id, 0x2020E2E, frame / 60.0, frame, 0, 255)
    body = bytearray(packet_size - len(header))
    body[:element_size] = element
    return header + bytes(body)


def f1_2020_lap_data(frame, lap=3, position=2, current_lap=41.5):
    element = bytearray(53)
    struct.pack_into("<ff", element, 0, 83.456, current_lap)
    struct.pack_into("<f", element, 32, 1500.0)
    element[44], element[45], element[47] = position, lap, 1
    return f1_2020_packet(2, frame, element, 53, 1190)


def f1_2020_car_telemetry(frame, speed_kmh=180, gear=7, rpm=11000, rev_percent=60):
    """Gear as the game counts it: -1 reverse, 0 neutral, 1 first."""
    element = bytearray(58)
    struct.pack_into("<Hf", element, 0, speed_kmh, 0.9)
    struct.pack_into("<bH", element, 15, gear, rpm)
    element[19] = rev_percent
    return f1_2020_packet(6, frame, element, 58, 1307)


TELEMETRY_RECORD_SIZE = 1784


def telemetry_record(gear_code=6, rpm=7360.0, max_rpm=8000.0, speed=50.0, vehicle=b"Stand-in Formula"):
    """The record the rFactor-family plug-ins publish; gear code 0 is reverse, 1 neutral."""
    record = bytearray(TELEMETRY_RECORD_SIZE)
    record[4] = 1  # live data
    record[1045:1045 + len(vehicle)] = vehicle
    struct.pack_into("<fiiffff", record, 1308, speed, gear_code, 0, rpm, max_rpm, 40.0, 100.0)
    return bytes(record)


def truck_values(gear=3, rpm=2300.0, speed=20.0, rpm_limit=2500.0):
    return f"gear {gear}\nrpm {rpm}\nspeed {speed}\nrpmlimit {rpm_limit}\ntruck Stand-in truck\n"


# Files of the per-user folder.

def global_document(debug_level=6, quickstart=False):
    quick = ' quickstart="true"' if quickstart else ""
    return (f'<?xml version="1.0" ?>\n<global>\n    <devices />\n'
            f'    <settings version="1" debug="{debug_level}" units="metric" temps="celsius"{quick} />\n</global>\n')


def profile_document(outgauge_port=30000, outsim_port=30500, cars=""):
    return f"""<?xml version="1.0" ?>
<config>
    <settings mode="default">
        <insim ip="127.0.0.1" port="29999" enabled="false" />
        <outgauge ip="127.0.0.1" port="{outgauge_port}" />
        <outsim ip="127.0.0.1" port="{outsim_port}" />
    </settings>
    <rumble>
        <brakepedals on="no" threshold="90" />
        <brakewheel on="no" />
        <shift on="no" />
        <engine on="no" />
    </rumble>
    <cars>{cars}
    </cars>
    <lights>
        <shiftlights frequency="100" flashbrackets="yes" rpmperc="84" />
        <pitlights frequency="150" />
        <fuelempty percentage="5" frequency="250" />
    </lights>
</config>
"""


# Captured reports and the log.

@dataclass(frozen=True)
class Report:
    index: int
    tick: int
    path: str
    data: bytes


class Capture:
    """The reports the program wrote, in the order they were written, read as the file grows."""

    def __init__(self, path):
        self.path = Path(path)
        self.reports = []
        self._offset = 0
        self._partial = b""

    def poll(self):
        if not self.path.exists():
            return
        with open(self.path, "rb") as capture:
            capture.seek(self._offset)
            data = capture.read()
        self._offset += len(data)
        lines = (self._partial + data).split(b"\n")
        self._partial = lines.pop()
        for line in lines:
            tick, path, *octets = line.decode().split(" ")
            self.reports.append(Report(len(self.reports), int(tick), path, bytes(int(o, 16) for o in octets)))

    def mark(self):
        """The index the next report will have."""
        self.poll()
        return len(self.reports)

    def of(self, device, since=0):
        self.poll()
        return [r for r in self.reports[since:] if r.path == device.path]

    def wait_for(self, what, device, predicate, since=0, timeout=20.0):
        """The first report to the device from `since` on that satisfies the predicate."""
        def found():
            return next((r for r in self.of(device, since) if predicate(r.data)), None)
        return wait_until(f"{device.name}: {what}", found, timeout)


class Log:
    """The program's "lastlog.txt": lines "<level>: <text>"."""

    def __init__(self, path):
        self.path = Path(path)

    def lines(self):
        try:
            return self.path.read_text(errors="replace").splitlines()
        except FileNotFoundError:
            return []

    def count(self, line):
        return self.lines().count(line)

    def wait_for(self, line, timeout=20.0, more_than=0):
        """Waits until the line stands in the log more than `more_than` times."""
        return wait_until(f'log line "{line}"', lambda: self.count(line) > more_than, timeout)


# The Wine session.

def add_program_arguments(parser, work):
    """The options that name the built programs, with the build tree's paths as defaults."""
    build = TOP / "build"
    parser.add_argument("--program", default=build / "win32/tests/e2e/program/Vornelux.exe")
    parser.add_argument("--probe", default=build / "win32/tests/e2e/program_probe.exe")
    parser.add_argument("--stand-in-game", default=build / "win32/tests/support/stand_in_game.exe")
    parser.add_argument("--truck-game", default=build / "win64/tests/e2e/scs_truck_game.exe")
    parser.add_argument("--scs-plugin", default=build / "win64/plugins/VorneluxPlugin_telemetry_x64.dll")
    parser.add_argument("--work", default=build / work, help="the run's folder, made afresh")


class WineSession:
    """A fresh Wine prefix with its own wineserver and a private X server."""

    def __init__(self, work):
        self.work = Path(work).resolve()  # Wine takes only an absolute prefix
        if self.work.exists():
            shutil.rmtree(self.work)
        (self.work / "output").mkdir(parents=True)
        self.prefix = self.work / "prefix"
        self._xvfb, display = self._start_x_server()
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=f":{display}")
        self.env.pop("WINESERVER", None)
        self._processes = []
        # Wine's own words go to output/wineboot.txt and, when the prefix can't be made, into the
        # failure, so that a run that never got a prefix says why.
        wineboot = self.work / "output" / "wineboot.txt"
        with open(wineboot, "wb") as output:
            made = subprocess.run(["wineboot", "-i"], env=self.env, stdout=output, stderr=subprocess.STDOUT,
                                  timeout=300)
        if made.returncode != 0:
            subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=60)
            self._xvfb.kill()
            self._xvfb.wait()
            raise Failure(f"wineboot -i ended with {made.returncode}: "
                          f"{wineboot.read_text(errors='replace').strip()[-2000:]}")
        # No window manager runs beside Xvfb: windows left to one wait for it (about 2 s at every
        # destruction), so Wine places its windows itself.
        subprocess.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/t", "REG_SZ",
                        "/d", "N", "/f"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120, check=True)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=300, check=True)
        subprocess.run(["wineserver", "-p"], env=self.env, timeout=60, check=True)
        # Wine's own services start now, not inside a test's process.
        subprocess.run(["wine", "cmd", "/c", "exit"], env=self.env, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        self.user_folder = self._application_data() / "Vornelux"
        self.user_folder.mkdir(parents=True, exist_ok=True)

    @staticmethod
    def _start_x_server():
        reader, writer = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writer), "-nolisten", "tcp", "-screen", "0",
                                 "1280x1024x24"], pass_fds=(writer,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as displays:
            display = displays.readline().strip()
        if not display:
            raise Failure("Xvfb did not start")
        return xvfb, display

    def _application_data(self):
        users = self.prefix / "drive_c" / "users"
        for user in sorted(users.iterdir()):
            roaming = user / "AppData" / "Roaming"
            if user.name != "Public" and roaming.is_dir():
                return roaming
        raise Failure(f"no user's application-data folder in {users}")

    def start(self, exe, *arguments, name=None, cwd=None):
        """Starts a Windows program; its output goes to output/<name>.txt."""
        name = name or Path(exe).stem
        output = open(self.work / "output" / f"{name}.txt", "ab")
        process = subprocess.Popen(["wine", str(exe), *map(str, arguments)], env=self.env, cwd=cwd,
                                   stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT)
        output.close()
        self._processes.append(process)
        return process

    def run(self, exe, *arguments, timeout=60):
        return subprocess.run(["wine", str(exe), *map(str, arguments)], env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def close(self):
        for process in self._processes:
            if process.poll() is None:
                process.kill()
        for process in self._processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=60)
        self._xvfb.kill()
        self._xvfb.wait()


def linux_figures(pid):
    """Resident memory (KB) and CPU time (ms) of a Linux process."""
    status = Path(f"/proc/{pid}/status").read_text()
    rss = next(int(line.split()[1]) for line in status.splitlines() if line.startswith("VmRSS:"))
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime and stime
    return {"rss_kb": rss, "cpu_ms": ticks * 1000 // os.sysconf("SC_CLK_TCK")}


def wineserver_cpu_ms(prefix):
    """CPU time of the wineserver that serves the prefix (it works for the program's calls): the
    one whose working folder is the prefix's server folder, named by its device and inode."""
    info = os.stat(prefix)
    folder = f"server-{info.st_dev:x}-{info.st_ino:x}"
    for proc in Path("/proc").iterdir():
        try:
            if proc.name.isdigit() and os.readlink(proc / "cwd").endswith("/" + folder):
                return linux_figures(int(proc.name))["cpu_ms"]
        except OSError:
            continue
    return None


class ProgramRun:
    """The program in a session, with its devices file, captured reports and log."""

    def __init__(self, session, exe, probe, devices, global_xml, profiles):
        self.session = session
        self.exe = Path(exe)
        self.probe = Path(probe)
        self.devices = list(devices)
        folder = session.user_folder
        self.capture = Capture(session.work / "reports.txt")
        self.log = Log(folder / "lastlog.txt")
        (folder / "global.xml").write_text(global_xml)
        for name, text in profiles.items():
            (folder / name).write_text(text)
        self._devices_file = folder / "simulated_devices.txt"
        self._write_devices()
        self.process = None

    def _write_devices(self):
        text = f"capture {windows_path(self.capture.path)}\n" + "".join(d.declaration() for d in self.devices)
        write_atomically(self._devices_file, text)

    def plug_in(self, device):
        self.devices.append(device)
        self._write_devices()

    def unplug(self, device):
        self.devices.remove(device)
        self._write_devices()

    # Written right after the main window was shown, at log level 6; at the usual level 4 the
    # end of the first enumeration, shortly before, is the last sign of the start-up.
    WINDOW_SHOWN = "6: Form created with points:"
    DEVICES_READY = "2: Hardware ready to go"

    def start(self, timeout=120.0, until=WINDOW_SHOWN):
        """Starts the program; returns the seconds until the log line that begins with `until`."""
        started = time.monotonic()
        self.process = self.session.start(self.exe, name="program")
        wait_until("the start-up", lambda: any(l.startswith(until) for l in self.log.lines())
                   or self.process.poll() is not None, timeout, period=0.005)
        if self.process.poll() is not None:
            raise Failure(f"the program ended at start-up with code {self.process.returncode}")
        return time.monotonic() - started

    def figures(self):
        """What the running program costs: its handles and working set as Windows counts them,
        and its resident memory and CPU time (user and system, milliseconds) as Linux counts
        them for the process that runs it under Wine."""
        result = self.session.run(self.probe, "figures", PROGRAM_IMAGE)
        if result.returncode != 0:
            raise Failure(f"no figures of the running program: {result.stdout}{result.stderr}")
        words = result.stdout.split()
        figures = {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2)}
        figures.update(linux_figures(self.process.pid))
        return figures

    def close(self, timeout=60.0):
        """Closes the main window as its close box does; returns the exit code."""
        result = self.session.run(self.probe, "close", WINDOW_TITLE)
        if result.returncode != 0:
            raise Failure("no window titled Vornelux to close")
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not end within {timeout:g} s of closing its window") from None


class StandInGame:
    """A stand-in game process under a game's executable name."""

    def __init__(self, session, program, exe_name, *arguments, cwd=None):
        folder = session.work / "games" / exe_name.lower()
        folder.mkdir(parents=True, exist_ok=True)
        exe = folder / exe_name
        shutil.copyfile(program, exe)
        self.process = session.start(exe, *arguments, name=exe_name, cwd=cwd or folder)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=30)


class FileFedGame(StandInGame):
    """A stand-in game that sends what a file holds, read again whenever the test rewrites it;
    the game ends on its own once the file is gone."""

    def __init__(self, session, program, exe_name, content, arguments):
        self.file = session.work / "games" / f"{exe_name.lower()}.feed"
        self.file.parent.mkdir(parents=True, exist_ok=True)
        write_atomically(self.file, content)
        super().__init__(session, program, exe_name, *arguments(windows_path(self.file)))

    def feed(self, content):
        write_atomically(self.file, content)

    def stop(self):
        self.file.unlink(missing_ok=True)
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            super().stop()


class PublishingGame(FileFedGame):
    """A stand-in game that publishes a block in named shared memory, as a game's plug-in does."""

    def __init__(self, session, program, exe_name, mapping, event, block):
        super().__init__(session, program, exe_name, block, lambda file: (mapping, len(block), event or "-", file))


class TruckGame(FileFedGame):
    """The stand-in truck game, driving the SCS telemetry plug-in with the truck's values."""

    def __init__(self, session, truck_game, plugin, exe_name, values):
        super().__init__(session, truck_game, exe_name, values, lambda file: (windows_path(plugin), file))


class UdpFeeder(threading.Thread):
    """Sends the datagrams of a game to a port on loopback, `rate` rounds a second, while on."""

    def __init__(self, port, rate=100):
        super().__init__(daemon=True)
        self.port = port
        self.period = 1.0 / rate
        self._make = None
        self._lock = threading.Lock()
        self._stopped = threading.Event()
        self.frame = 0
        self.start()

    def feed(self, make):
        """make(frame) gives the datagrams of one round; None stops sending."""
        with self._lock:
            self._make = make

    def run(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sender:
            next_round = time.monotonic()
            while not self._stopped.is_set():
                with self._lock:
                    make = self._make
                if make:
                    self.frame += 1
                    for datagram in make(self.frame):
                        sender.sendto(datagram, ("127.0.0.1", self.port))
                next_round += self.period
                time.sleep(max(0.0, next_round - time.monotonic()))

    def stop(self):
        self._stopped.set()
        self.join(timeout=5)
