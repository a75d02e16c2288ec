#!/usr/bin/env python3
"""Generator of the fictional chips that Muxsmith ships and benchmarks.

    python3 tools/gen_chip_data.py             rewrite data/ (CV7100, CV7200 and their EVB templates)
    python3 tools/gen_chip_data.py --big DIR   write DIR/CVBIG.json and DIR/CVBIG.ppr for the benchmarks

Every chip is made from a seeded random generator, so the same command always writes the same bytes.
After writing, the files are read back and checked against the rules that the program relies on
(see check_chip and check_project); any violation is printed and the script exits with status 1.

Shape of a chip, close to what a real pin-mux sheet looks like:
  * package balls named like A1, B12, AA3 (row letters skip I, O, Q, S, X, Z); IO balls sit on the
    outer rings; inside them (not listed by the program) supply balls (type 1), ground balls (type 2)
    and a few of other kinds (type 3); the larger demo package has a depopulated centre;
  * every IO ball has one GPIO (GPIO<bank>_<port><pin>, port A-D, pin 0-7) selected by mux value 0,
    and alternate functions at distinct values 1..13; all functions of one ball share its mux register
    (GRF_GPIO<bank><port>_IOMUX_L/H, four 4-bit fields each) and field (gpio<bank><port><pin>_sel);
  * peripherals with pin-mapping modes name their signals <SIGNAL>_M<n>, and list the modes;
  * IO power domains own whole GPIO ports; four per-GPIO property tables give reset defaults.
"""

import argparse
import json
import os
import random
import re
import sys

# Pin types of the balls that carry no mux function; the program lists only types 0 and 4 (IO balls).
POWER_TYPE = 1                      # supplies: IO domains and core rails
GROUND_TYPE = 2
OTHER_TYPE = 3                      # crystal, reset, test and no-connect balls
OTHER_BALLS = ["XIN24M", "XOUT24M", "NPOR", "TEST", "NC", "NC", "NC", "NC"]

MAX_VALUE = 13                      # the pin view has one column per mux value 0..13
ROW_LETTERS = "ABCDEFGHJKLMNPRTUVWY"  # BGA rows: I, O, Q, S, X, Z are never used
PORTS = "ABCD"

# Property vocabulary that project files hold (route row: pull, strength, slew, schmitt, dir, level).
PULL = ["", "none", "pull-up", "pull-down"]
STRENGTH = ["", "disable"] + ["level %d" % i for i in range(7)]
SLEW = [""] + ["level %d" % i for i in range(4)]
SCHMITT = ["", "disable", "no-schmitt", "schmitt"]
DIRS = ["", "I", "O", "I/O"]
LEVELS = ["", "Low", "High"]

PULL_CODES = {"0": "none", "1": "pull-up", "2": "pull-down"}
DRIVE_CODES = {str(i): "level %d" % i for i in range(7)}
SLEW_CODES = {str(i): "level %d" % i for i in range(4)}
SCHMITT_CODES = {"0": "no-schmitt", "1": "schmitt"}


# --------------------------------------------------------------------------------------------
# Peripheral kinds.  "full" is the signal set of the first mode (or of an IP without modes),
# "alt" the smaller set that the odd-numbered modes bring out; "direct" signals of a moded IP belong to no mode.
# --------------------------------------------------------------------------------------------

def _bus(prefix, count, io):
    return [("%s%d" % (prefix, i), io) for i in range(count)]


KINDS = {
    "uart": dict(full=[("TX", "O"), ("RX", "I"), ("CTSN", "I"), ("RTSN", "O")],
                 alt=[("TX", "O"), ("RX", "I")]),
    "i2c": dict(full=[("SCL", "I/O"), ("SDA", "I/O")]),
    "spi": dict(full=[("CLK", "O"), ("MOSI", "O"), ("MISO", "I"), ("CS0", "O"), ("CS1", "O")],
                alt=[("CLK", "O"), ("MOSI", "O"), ("MISO", "I"), ("CS0", "O")]),
    "pwm": dict(full=[("", "O")]),
    "sdmmc": dict(full=[("CLK", "O"), ("CMD", "I/O")] + _bus("D", 4, "I/O") + [("DET", "I")]),
    "sdio": dict(full=[("CLK", "O"), ("CMD", "I/O")] + _bus("D", 4, "I/O")),
    "emmc": dict(full=[("CLKOUT", "O"), ("CMD", "I/O")] + _bus("D", 8, "I/O")
                 + [("DATA_STROBE", "I"), ("RSTN", "O")]),
    "gmac": dict(full=_bus("TXD", 4, "O") + [("TXEN", "O"), ("TXCLK", "O")]
                 + _bus("RXD", 4, "I") + [("RXDV_CRS", "I"), ("RXCLK", "I"),
                                          ("MDC", "O"), ("MDIO", "I/O"), ("MCLKINOUT", "I/O")]),
    "i2s": dict(full=[("SCLK_TX", "O"), ("LRCK_TX", "O"), ("SDO0", "O"), ("SDI0", "I")],
                direct=[("MCLK", "O")]),
    "can": dict(full=[("TX", "O"), ("RX", "I")]),
    "spdif": dict(full=[("TX", "O")]),
    "pcie": dict(full=[("CLKREQN", "I/O"), ("WAKEN", "I/O"), ("PERSTN", "O")]),
    "fspi": dict(full=[("CLK", "O"), ("CS0N", "O"), ("CS1N", "O")] + _bus("D", 4, "I/O")),
    "jtag": dict(full=[("TCK", "I"), ("TMS", "I/O")]),
    "pdm": dict(full=[("CLK0", "O")] + _bus("SDI", 4, "I"), alt=[("CLK0", "O"), ("SDI0", "I")]),
    "cif": dict(full=[("CLKOUT", "O"), ("CLKIN", "I"), ("HREF", "I"), ("VSYNC", "I")]
                + _bus("D", 12, "I")),
    "lcdc": dict(full=[("CLK", "O"), ("HSYNC", "O"), ("VSYNC", "O"), ("DEN", "O")]
                 + _bus("D", 18, "O")),
    "hdmitx": dict(full=[("CEC", "I/O"), ("HPD", "I"), ("SCL", "I/O"), ("SDA", "I/O")]),
    "tsadc": dict(full=[("SHUT", "O")], direct=[("SHUT_ORG", "O")]),
    "sata": dict(full=[("ACT_LED", "O"), ("CP_DET", "I"), ("CP_POD", "O")]),
    "clk32k": dict(full=[("OUT0", "O"), ("IN", "I")]),
    "pmu": dict(full=[("SLEEP", "O"), ("DEBUG0", "O"), ("INT", "I")]),
    # Factory-test signals: documented on the balls but not selectable (empty mux field).
    "dft": dict(full=[("SCAN_EN", "I"), ("TEST_MODE", "I"), ("SCAN_CLK", "I")], unusable=True),
}


def periph(name, kind, modes=0, bank=None, apart=()):
    """One peripheral instance: IP name, kind, number of pin-mapping modes (0 = none), the GPIO
    bank its pins must come from (None = any bank but the PMU one), and the IPs whose balls it never
    shares (interfaces that every board uses together, such as eMMC and SD card)."""
    return dict(name=name, kind=kind, modes=modes, bank=bank, apart=apart)


# --------------------------------------------------------------------------------------------
# Chip recipes
# --------------------------------------------------------------------------------------------

def cv7100_recipe():
    ips = [
        periph("emmc", "emmc"), periph("sdmmc0", "sdmmc", apart=("emmc",)),
        periph("uart0", "uart", 0, bank=0), periph("uart1", "uart", 3), periph("uart2", "uart", 4),
        periph("uart3", "uart", 3),
        periph("i2c0", "i2c", 0, bank=0), periph("i2c1", "i2c", 4), periph("i2c2", "i2c", 4),
        periph("spi0", "spi", 0), periph("spi1", "spi", 3),
        periph("pwm0", "pwm", 0, bank=0), periph("pwm1", "pwm", 4), periph("pwm2", "pwm", 4),
        periph("pwm3", "pwm", 4),
        periph("gmac0", "gmac", 2, apart=("emmc", "sdmmc0")),
        periph("i2s0", "i2s", 3), periph("can0", "can", 3), periph("spdif", "spdif", 4),
        periph("pcie20", "pcie", 3), periph("fspi", "fspi", 2), periph("jtag", "jtag", 2),
        periph("pdm", "pdm", 3), periph("tsadc", "tsadc", 2, bank=0),
        periph("dft", "dft"),
    ]
    return dict(chip="CV7100", seed=7100, grid=12, pins=100, banks=4, pmu_bank_pins=20,
                max_alt=7, ips=ips, extra_unusable=1,
                pmuio=2, vccio=6, extra_domains=False, both_domains=False, power_pins=4, fill=True)


def cv7200_recipe():
    ips = [periph("emmc", "emmc"), periph("sdmmc0", "sdmmc", apart=("emmc",)),
           periph("gmac0", "gmac", 2, apart=("emmc", "sdmmc0")),
           periph("gmac1", "gmac", 2, apart=("emmc", "sdmmc0")), periph("sdmmc1", "sdio", 3)]
    ips += [periph("uart0", "uart", 0, bank=0)]
    ips += [periph("uart%d" % i, "uart", 3 + i % 2) for i in range(1, 10)]
    ips += [periph("i2c0", "i2c", 0, bank=0)]
    ips += [periph("i2c%d" % i, "i2c", 3 + i % 2) for i in range(1, 6)]
    ips += [periph("spi%d" % i, "spi", 0 if i == 0 else 3 + i % 2) for i in range(4)]
    ips += [periph("pwm0", "pwm", 0, bank=0), periph("pwm1", "pwm", 0, bank=0)]
    ips += [periph("pwm%d" % i, "pwm", 3 + i % 2) for i in range(2, 12)]
    ips += [periph("i2s%d" % i, "i2s", 3) for i in range(4)]
    ips += [periph("can0", "can", 3), periph("can1", "can", 3), periph("spdif", "spdif", 4),
            periph("pcie20", "pcie", 3), periph("pcie30", "pcie", 3), periph("sata0", "sata", 3),
            periph("fspi", "fspi", 2), periph("cif", "cif"), periph("lcdc", "lcdc"),
            periph("hdmitx", "hdmitx", 2), periph("pdm", "pdm", 3), periph("jtag", "jtag", 3),
            periph("tsadc", "tsadc", 2, bank=0), periph("clk32k", "clk32k", 0, bank=0),
            periph("pmu", "pmu", 0, bank=0), periph("dft", "dft")]
    # Ten banks: a ball-per-GPIO package of about 300 IO balls needs more than 5 x 32 GPIOs.
    return dict(chip="CV7200", seed=7200, grid=22, pins=300, banks=10, pmu_bank_pins=24,
                max_alt=7, ips=ips, extra_unusable=2,
                pmuio=2, vccio=7, extra_domains=True, both_domains=True, power_pins=6, fill=True,
                centre=6)


def cvbig_recipe(pins=1500):
    """About 1500 IO balls and 8000 signals, for timing the tables; bank numbers run to two digits.
    Another pin count scales the balls, banks, peripherals and signals alike (the reader's benchmarks)."""
    scale = pins / 1500
    ips = []
    cycle = ["uart", "i2c", "spi", "pwm", "pwm", "i2s", "can", "sdio", "pcie", "pdm", "gmac",
             "spdif", "jtag", "fspi", "cif", "lcdc", "sata", "hdmitx", "emmc", "sdmmc"]
    counters = {}
    for round_no in range(max(1, round(40 * scale))):
        for kind in cycle:
            n = counters.get(kind, 0)
            counters[kind] = n + 1
            ips.append(periph("%s%d" % (kind, n), kind, 2 + (round_no + n) % 3))
    ips.append(periph("dft", "dft"))
    return dict(chip="CVBIG", seed=9000, grid=max(12, round(44 * scale ** 0.5)), pins=pins,
                banks=max(4, round(50 * scale)), pmu_bank_pins=30,
                max_alt=13, ips=ips, extra_unusable=5, signal_target=round(8000 * scale),
                pmuio=4, vccio=16, extra_domains=False, both_domains=True, power_pins=10)


# --------------------------------------------------------------------------------------------
# Package and GPIO layout
# --------------------------------------------------------------------------------------------

def row_name(i):
    if i < len(ROW_LETTERS):
        return ROW_LETTERS[i]
    i -= len(ROW_LETTERS)
    return ROW_LETTERS[i // len(ROW_LETTERS)] + ROW_LETTERS[i % len(ROW_LETTERS)]


def ball_cell(ball):
    """(row, column) of a ball name, both from 0."""
    m = re.fullmatch(r"([A-Z]+)(\d+)", ball)
    letters, col = m.group(1), int(m.group(2)) - 1
    if len(letters) == 1:
        return ROW_LETTERS.index(letters), col
    return (len(ROW_LETTERS) + ROW_LETTERS.index(letters[0]) * len(ROW_LETTERS)
            + ROW_LETTERS.index(letters[1])), col


def ball_sort_key(ball):
    m = re.fullmatch(r"([A-Z]+)(\d+)", ball)
    return (len(m.group(1)), m.group(1), int(m.group(2)))


def ring_order(n):
    """Balls of an n x n grid, outer ring first, each ring walked clockwise from its top-left."""
    out = []
    for k in range((n + 1) // 2):
        lo, hi = k, n - 1 - k
        if lo == hi:
            out.append((lo, lo))
            continue
        out += [(lo, c) for c in range(lo, hi)]
        out += [(r, hi) for r in range(lo, hi)]
        out += [(hi, c) for c in range(hi, lo, -1)]
        out += [(r, lo) for r in range(hi, lo, -1)]
    return ["%s%d" % (row_name(r), c + 1) for r, c in out]


def bank_sizes(recipe):
    banks, total, pmu = recipe["banks"], recipe["pins"], recipe["pmu_bank_pins"]
    rest = total - pmu
    base, extra = divmod(rest, banks - 1)
    sizes = [pmu] + [base + (1 if i < extra else 0) for i in range(banks - 1)]
    assert all(s <= 32 for s in sizes), "a bank holds at most 4 ports of 8 GPIOs"
    return sizes


def make_gpios(recipe, rng):
    """GPIO list in bank/port/pin order.  Unbonded GPIOs are cut from the ends of ports."""
    gpios = []
    for bank, size in enumerate(bank_sizes(recipe)):
        ports = {p: 8 for p in PORTS}
        while sum(ports.values()) > size:
            p = rng.choice([p for p in PORTS if ports[p] > 4])
            ports[p] -= 1
        for p in PORTS:
            for pin in range(ports[p]):
                half = "L" if pin < 4 else "H"
                prefix = "PMU_GRF" if bank == 0 else "GRF"
                gpios.append(dict(
                    bank=bank, port=p, pin=pin,
                    gpio="GPIO%d%s%d" % (bank, p, pin),
                    fun="GPIO%d_%s%d" % (bank, p, pin),
                    reg="%s_GPIO%d%s_IOMUX_%s" % (prefix, bank, p, half),
                    field="gpio%d%s%d_sel" % (bank, p.lower(), pin),
                    offset=(pin % 4) * 4,
                    funs={}))       # mux value -> signal name
    return gpios


# --------------------------------------------------------------------------------------------
# Chip generation
# --------------------------------------------------------------------------------------------

def natural_key(name):
    return [int(t) if t.isdigit() else t for t in re.findall(r"\d+|\D+", name)]


def group_signals(per):
    """The IP's signal groups: [(mode or None, [(signal, io), ...]), ...]."""
    kind = KINDS[per["kind"]]
    prefix = per["name"].upper()

    def name(base, mode):
        parts = [prefix] + ([base] if base else []) + ([mode] if mode else [])
        return "_".join(parts)

    groups = []
    if per["modes"] == 0:
        sigs = kind["full"] + kind.get("direct", [])
        groups.append((None, [(name(b, None), io) for b, io in sigs]))
    else:
        if kind.get("direct"):
            groups.append((None, [(name(b, None), io) for b, io in kind["direct"]]))
        for m in range(per["modes"]):
            mode = "M%d" % m
            sigs = kind["full"] if m % 2 == 0 else kind.get("alt", kind["full"])
            groups.append((mode, [(name(b, mode), io) for b, io in sigs]))
    return groups


def place_group(gpios, lo, hi, count, max_alt, rng, avoid):
    """Pick `count` GPIO indices in [lo, hi) for one signal group: a run of neighbours when one has
    room, else any GPIOs with room.  GPIOs in `avoid` (already used by the same IP) are skipped."""
    def has_room(i):
        return len(gpios[i]["funs"]) < max_alt and i not in avoid

    span = hi - lo
    if count <= span:
        for _ in range(200):
            start = rng.randrange(lo, hi - count + 1)
            run = list(range(start, start + count))
            if all(has_room(i) for i in run):
                return run
    free = [i for i in range(lo, hi) if has_room(i)]
    if len(free) < count:
        free = [i for i in range(len(gpios)) if has_room(i)]
    if len(free) < count:
        raise SystemExit("no room for a group of %d signals" % count)
    return sorted(rng.sample(free, count))


def free_value(g, preferred, rng):
    if preferred not in g["funs"]:
        return preferred
    free = [v for v in range(1, MAX_VALUE + 1) if v not in g["funs"]]
    return rng.choice(free)


def make_chip(recipe):
    rng = random.Random(recipe["seed"])
    gpios = make_gpios(recipe, rng)
    n_io = len(gpios)
    sizes = bank_sizes(recipe)
    bank_start = [sum(sizes[:b]) for b in range(len(sizes))]

    # Balls: IO on the outer rings in GPIO order, supplies further in.
    rings = ring_order(recipe["grid"])
    assert len(rings) >= n_io + 40
    for g, ball in zip(gpios, rings):
        g["ball"] = ball
    inner = rings[n_io + 8:]

    # Peripherals, placed group by group.
    ips = {}
    balls_of = {}                   # IP name -> gpio indices it uses
    pref_values = list(range(1, MAX_VALUE + 1))
    weights = [max(1, 10 - v) for v in pref_values]
    signal_total = n_io
    for per in recipe["ips"]:
        if "signal_target" in recipe and signal_total >= recipe["signal_target"] \
                and per["kind"] != "dft":
            continue
        ip = {"map": {}, "signal": [], "mode": []}
        if per["modes"]:
            ip["mode"] = ["M%d" % m for m in range(per["modes"])]
        if per["bank"] is not None:
            lo = bank_start[per["bank"]]
            hi = lo + sizes[per["bank"]]
        else:
            lo, hi = bank_start[1], n_io
        used_here = set()
        for other in per["apart"]:
            used_here.update(balls_of[other])
        for mode, sigs in group_signals(per):
            value = rng.choices(pref_values, weights)[0]
            where = place_group(gpios, lo, hi, len(sigs), recipe["max_alt"], rng, used_here)
            for (sig, io), gi in zip(sigs, where):
                g = gpios[gi]
                v = free_value(g, value, rng)
                g["funs"][v] = sig
                used_here.add(gi)
                field = "" if KINDS[per["kind"]].get("unusable") else g["field"]
                ip["map"][sig] = [g["ball"], g["gpio"], io, "%d,4,%d" % (g["offset"], v),
                                  g["reg"], field]
                ip["signal"].append(sig)
                signal_total += 1 if field else 0
        ips[per["name"]] = ip
        balls_of[per["name"]] = {gi for gi in used_here
                                  if any(s in ip["map"] for s in gpios[gi]["funs"].values())}

    # A few documented-but-unselectable signals besides the test block: never an IP's first signal.
    candidates = [(n, s) for n, ip in ips.items() if n != "dft" for s in ip["signal"][1:]]
    for n, s in rng.sample(candidates, recipe["extra_unusable"]):
        ips[n]["map"][s][5] = ""

    # GPIO banks as IPs of their own: the GPIO functions at mux value 0.
    for bank in range(len(sizes)):
        ip = {"map": {}, "signal": [], "mode": []}
        for g in gpios[bank_start[bank]:bank_start[bank] + sizes[bank]]:
            g["funs"][0] = g["fun"]
            ip["map"][g["fun"]] = [g["ball"], g["gpio"], "I/O", "%d,4,0" % g["offset"],
                                   g["reg"], g["field"]]
            ip["signal"].append(g["fun"])
        ips["gpio%d" % bank] = ip

    # Power domains own whole ports: PMU bank ports to pmuio domains, the rest to vccio domains.
    ports = []                      # (bank, port, [gpio names]) in order
    for g in gpios:
        if not ports or ports[-1][:2] != (g["bank"], g["port"]):
            ports.append((g["bank"], g["port"], []))
        ports[-1][2].append(g["gpio"])
    pmu_ports = [p for p in ports if p[0] == 0 or (recipe["pmuio"] > 2 and p[0] == 1)]
    io_ports = [p for p in ports if p not in pmu_ports]

    def split(seq, n):
        base, extra = divmod(len(seq), n)
        out, at = [], 0
        for i in range(n):
            step = base + (1 if i < extra else 0)
            out.append(seq[at:at + step])
            at += step
        return out

    supply_balls = iter(inner)
    power_pins = {}
    domains = {}
    vccio_names = ["vccio%d" % (i + 1) for i in range(recipe["vccio"])]
    pmuio_names = ["pmuio%d" % (i + 1) for i in range(recipe["pmuio"])]
    for names, chunks in ((vccio_names, split(io_ports, recipe["vccio"])),
                          (pmuio_names, split(pmu_ports, recipe["pmuio"]))):
        for i, (dname, chunk) in enumerate(zip(names, chunks)):
            net = dname.upper() + "_VDD"
            ball = next(supply_balls)
            power_pins[ball] = net
            if dname.startswith("pmuio") and i == 0:
                default = "1.8V"
            elif dname.startswith("vccio") and i == len(names) - 1:
                default = "3.3V"
            else:
                default = "1.8V/3.3V"
            domains[dname] = {"gpio": [n for p in chunk for n in p[2]], "default": default,
                              "nets": [net, ball]}
    if recipe["both_domains"]:
        # One GPIO is listed by the last PMU domain and again by the first VCCIO domain; the PMU
        # domain is the one that supplies it, and the program has to resolve it that way.
        domains[vccio_names[0]]["gpio"].append(domains[pmuio_names[-1]]["gpio"][-1])
    power_domain = {"vccio_key": vccio_names, "pmuio_key": pmuio_names}
    if recipe["extra_domains"]:
        power_domain["ddrio_key"] = ["vccio_ddr"]
    for dname in vccio_names + pmuio_names:
        power_domain[dname] = domains[dname]
    if recipe["extra_domains"]:
        ball = next(supply_balls)
        power_pins[ball] = "VCC_DDR"
        power_domain["vccio_ddr"] = {"gpio": [], "default": "1.1V/1.2V", "nets": ["VCC_DDR", ball]}
    for net in ["VDD_CPU", "VDD_LOGIC", "VSS", "VSS"][:recipe["power_pins"]] + \
            ["VSS"] * max(0, recipe["power_pins"] - 4):
        power_pins[next(supply_balls)] = net

    # A demo package is fully populated, as a real one is: a few balls of other kinds (crystal, reset,
    # test, no-connect) right after the IO rings, then ground and core supplies in every cell further
    # in, except a depopulated centre on the larger package. The big benchmark chip stays sparse.
    other_pins = {}
    if recipe.get("fill"):
        for ball, net in zip(rings[n_io:n_io + 8], OTHER_BALLS):
            other_pins[ball] = net
        centre = recipe.get("centre", 0)
        lo = (recipe["grid"] - centre) // 2
        hole = {(r, c) for r in range(lo, lo + centre) for c in range(lo, lo + centre)}
        core = ["VDD_CPU", "VDD_LOGIC", "VDD_GPU", "VDD_NPU"]
        k = 0
        for ball in supply_balls:
            if ball_cell(ball) in hole:
                continue
            power_pins[ball] = "VSS" if k % 2 == 0 else core[(k // 2) % len(core)]
            k += 1

    # Pins: listed IO balls (type 4 for the always-on PMU bank) and the supply balls (type 1).
    pins = {}
    for g in gpios:
        names = [g["funs"][v] for v in sorted(g["funs"])]
        pins[g["ball"]] = {"name": "/".join(names), "type": 4 if g["bank"] == 0 else 0}
    for ball, net in power_pins.items():
        pins[ball] = {"name": net, "type": GROUND_TYPE if net == "VSS" else POWER_TYPE}
    for ball, net in other_pins.items():
        pins[ball] = {"name": net, "type": OTHER_TYPE}
    pins = {b: pins[b] for b in sorted(pins, key=ball_sort_key)}

    # Per-GPIO reset defaults.
    pull = {"key_value": dict(PULL_CODES)}
    drive = {"key_value": dict(DRIVE_CODES)}
    slew = {"key_value": dict(SLEW_CODES)}
    schmitt = {"key_value": dict(SCHMITT_CODES)}
    for g in gpios:
        key = g["gpio"].lower()
        pull[key] = rng.choices([0, 1, 2], [2, 3, 5])[0] if g["bank"] else rng.choice([1, 2])
        drive[key] = rng.choices([1, 2, 3], [2, 6, 2])[0]
        slew[key] = rng.choice([0, 1])
        schmitt[key] = 1 if g["bank"] == 0 else rng.choices([0, 1], [4, 1])[0]

    chip = {
        "chip": recipe["chip"],
        "pin": pins,
        "ip": {n: ips[n] for n in sorted(ips, key=natural_key)},
        "power_domain": power_domain,
        "pull": pull,
        "drive_strength": drive,
        "slew": slew,
        "schmitt": schmitt,
    }
    return chip


# --------------------------------------------------------------------------------------------
# Catalogue view of a chip (what the program builds from it) and board templates
# --------------------------------------------------------------------------------------------

def catalogue(chip):
    """signal -> (ip, pin, gpio, io, value) for every selectable signal."""
    cat = {}
    for ip_name, ip in chip["ip"].items():
        for sig, e in ip["map"].items():
            if e[5]:
                cat[sig] = (ip_name, e[0], e[1], e[2], int(e[3].rsplit(",", 1)[-1]))
    return cat


def gpio_domain(chip):
    pd = chip["power_domain"]
    out = {}
    for key in ("vccio_key", "pmuio_key"):
        for d in pd[key]:
            for g in pd[d]["gpio"]:
                out[g] = d
    return out


STYLE = {
    "uart": dict(pull="pull-up", strength="level 2", schmitt="schmitt"),
    "i2c": dict(pull="pull-up", strength="level 1", schmitt="schmitt"),
    "spi": dict(pull="pull-down", strength="level 2", slew="level 1"),
    "pwm": dict(pull="pull-down", strength="level 2"),
    "emmc": dict(pull="pull-up", strength="level 3", slew="level 2", schmitt="schmitt"),
    "sdmmc": dict(pull="pull-up", strength="level 3", slew="level 1", schmitt="schmitt"),
    "gmac": dict(pull="none", strength="level 3", slew="level 3"),
    "i2s": dict(pull="pull-down", strength="level 2", schmitt="no-schmitt"),
    "can": dict(pull="pull-up", strength="level 2", schmitt="schmitt"),
    "pcie": dict(pull="pull-up", strength="level 1", schmitt="schmitt"),
}
OVERRIDE = {
    "EMMC_CLKOUT": dict(pull="none", strength="level 4"),
    "EMMC_DATA_STROBE": dict(pull="pull-down"),
    "SDMMC0_CLK": dict(pull="none", strength="level 4"),
    "GMAC0_MDIO": dict(pull="pull-up", strength="level 2", slew=""),
    "GMAC0_MDC": dict(strength="level 2", slew=""),
}


def route_row(io, pull="", strength="", slew="", schmitt="", level=""):
    """A route row that sets only the properties that apply to the direction."""
    out_side = io in ("O", "I/O")
    in_side = io in ("I", "I/O")
    return [pull if io else "", strength if out_side else "", slew if out_side else "",
            schmitt if in_side else "", io, level if out_side else ""]


def style_row(sig, io):
    base = re.sub(r"\d+$", "", sig.split("_")[0].lower())
    props = dict(STYLE.get(base, {}))
    for key, extra in OVERRIDE.items():
        if sig.startswith(key):
            props.update(extra)
    return route_row(io, **props)


def pick_groups(chip, wanted, taken, cat):
    """For each (ip, signal bases) in `wanted`: the first mode of the IP whose signals are all
    selectable and land on balls not in `taken`.  Returns the signal names in order."""
    chosen = {}
    # Interfaces without alternatives claim their balls first; the result keeps the order asked for.
    order = sorted(range(len(wanted)),
                   key=lambda i: (len(chip["ip"][wanted[i][0]]["mode"]), -len(wanted[i][1])))
    for i in order:
        ip_name, bases = wanted[i]
        ip = chip["ip"][ip_name]
        for mode in (ip["mode"] or [None]):
            sigs = ["_".join([ip_name.upper()] + ([b] if b else []) + ([mode] if mode else []))
                    for b in bases]
            if all(s in cat for s in sigs) and not any(cat[s][1] in taken for s in sigs) \
                    and len({cat[s][1] for s in sigs}) == len(sigs):
                chosen[i] = sigs
                taken.update(cat[s][1] for s in sigs)
                break
        else:
            print("note: no free mapping for %s on %s" % (ip_name, chip["chip"]), file=sys.stderr)
    return [s for i in sorted(chosen) for s in chosen[i]]


def free_gpio(cat, taken, bank, rng, skip_gpios):
    """The GPIO function of a ball of `bank` that no route uses yet, outside `skip_gpios`."""
    funs = [s for s, c in cat.items()
            if c[0] == "gpio%d" % bank and c[1] not in taken and c[2] not in skip_gpios]
    sig = rng.choice(funs)
    taken.add(cat[sig][1])
    return sig


def power_entries(chip, supplies):
    pd = chip["power_domain"]
    out = {}
    for key in [k for k in pd if k.endswith("key")]:
        for d in pd[key]:
            supply, volt = supplies.get(d, ("", ""))
            if volt and volt not in pd[d]["default"].split("/"):
                volt = pd[d]["default"].split("/")[0]
            out[d] = [pd[d]["default"], supply, volt]
    return out


def rail(volt):
    """Supply rail name for a voltage text: 3.3V -> vcc_3v3."""
    return "vcc_" + volt.lower().replace(".", "v").rstrip("v")


def spare_domain(chip, routes, cat):
    """The first VCCIO domain that none of `routes` uses: a board leaves it unpowered."""
    gd = gpio_domain(chip)
    used = {gd.get(cat[r][2]) for r in routes}
    spare = [d for d in chip["power_domain"]["vccio_key"] if d not in used]
    return spare[0] if spare else None


def domain_supplies(chip, routes, cat, spare):
    """Supplies a board would give: 1.8 V for the eMMC domain, a switchable rail for the SD card,
    the PMU rail for the always-on domains, 3.3 V elsewhere, nothing for the spare domain."""
    gd = gpio_domain(chip)
    used = {}
    for r in routes:
        d = gd.get(cat[r][2])
        if d:
            used.setdefault(d, []).append(cat[r][0])
    pd = chip["power_domain"]
    out = {}
    for key in [k for k in pd if k.endswith("key")]:
        for d in pd[key]:
            ips = used.get(d, [])
            support = pd[d]["default"].split("/")
            if d == "vccio_ddr":
                out[d] = ("vcc_ddr", "1.1V")
            elif "emmc" in ips and "1.8V" in support:
                out[d] = ("vcc_1v8", "1.8V")
            elif "sdmmc0" in ips:
                out[d] = ("vccio_sd", support[-1])
            elif d.startswith("pmuio"):
                out[d] = (rail(support[0]) + "_pmu", support[0])
            else:
                out[d] = (rail(support[-1]), support[-1])
    out[spare] = ("", "")
    return out


def make_template(chip, board, plan, seed, collision=False):
    rng = random.Random(seed)
    cat = catalogue(chip)
    taken = set()
    routes = {}
    console = pick_groups(chip, plan, taken, cat)
    for sig in console:
        routes[sig] = style_row(sig, cat[sig][3])
    spare = spare_domain(chip, routes, cat)
    assert spare, "the board plan leaves no VCCIO domain unused"
    unpowered = set(chip["power_domain"][spare]["gpio"])
    # Board GPIOs: a status LED, a key, and two balls reserved for later (no direction yet).
    banks = sorted({c[0] for c in cat.values() if c[0].startswith("gpio")}, key=natural_key)
    last_bank = int(banks[-1][4:])
    led = free_gpio(cat, taken, last_bank, rng, unpowered)
    routes[led] = route_row("O", pull="none", strength="level 2", level="High")
    key = free_gpio(cat, taken, 0, rng, unpowered)
    routes[key] = route_row("I", pull="pull-up", schmitt="schmitt")
    for bank in (1, last_bank - 1):
        routes[free_gpio(cat, taken, bank, rng, unpowered)] = route_row("")
    if collision:
        # The classic slip: a reset line driven by its GPIO while the controller's own
        # reset function on the same ball is routed too.
        perst = [s for s in routes if "PERSTN" in s][0]
        ball = cat[perst][1]
        gpio_fun = [s for s, c in cat.items() if c[1] == ball and c[4] == 0][0]
        routes[gpio_fun] = route_row("O", pull="pull-down", strength="level 2", level="Low")
    power = power_entries(chip, domain_supplies(chip, list(routes), cat, spare))
    return {"name": board, "chip": chip["chip"], "modified_date": "2026-12-01",
            "io_route": routes, "io_power_domain": power}


def make_big_project(chip, seed):
    """About 1000 routes: whole signal groups on free balls, GPIOs on others, and twenty balls
    deliberately given a second route."""
    rng = random.Random(seed)
    cat = catalogue(chip)
    taken = set()
    routes = {}
    groups = []
    for ip_name, ip in chip["ip"].items():
        if ip_name.startswith("gpio"):
            continue
        by_mode = {}
        for s in ip["signal"]:
            if s in cat:
                tail = s.rsplit("_", 1)[-1]
                by_mode.setdefault(tail if tail in ip["mode"] else None, []).append(s)
        for sigs in by_mode.values():
            groups.append(sigs)
    rng.shuffle(groups)

    def random_row(sig, io):
        if cat[sig][4] == 0:
            io = rng.choice(DIRS)
        return route_row(io, pull=rng.choice(PULL), strength=rng.choice(STRENGTH),
                         slew=rng.choice(SLEW), schmitt=rng.choice(SCHMITT),
                         level=rng.choice(LEVELS) if cat[sig][4] == 0 else "")

    for sigs in groups:
        if len(routes) >= 880:
            break
        balls = [cat[s][1] for s in sigs]
        if any(b in taken for b in balls):
            continue
        for s in sigs:
            routes[s] = random_row(s, cat[s][3])
        taken.update(balls)
    routed = list(routes)
    for s in rng.sample(routed, 20):
        ball = cat[s][1]
        gpio_fun = [f for f, c in cat.items() if c[1] == ball and c[4] == 0][0]
        routes[gpio_fun] = random_row(gpio_fun, "")
    gpio_funs = [f for f, c in cat.items() if c[4] == 0 and c[1] not in taken]
    rng.shuffle(gpio_funs)
    for f in gpio_funs[:1000 - len(routes)]:
        routes[f] = random_row(f, "")
        taken.add(cat[f][1])
    pd = chip["power_domain"]
    supplies = {}
    for i, d in enumerate(pd["vccio_key"] + pd["pmuio_key"]):
        volt = pd[d]["default"].split("/")[-1]
        supplies[d] = ("", "") if i == 3 else ("%s_%s" % (d, rail(volt)[4:]), volt)
    return {"name": "CVBIG-BENCH", "chip": chip["chip"], "modified_date": "2026-12-01",
            "io_route": routes, "io_power_domain": power_entries(chip, supplies)}


# --------------------------------------------------------------------------------------------
# Writing
# --------------------------------------------------------------------------------------------

def chip_text(value, indent=""):
    """JSON with one member per line, except that short objects and lists of plain values
    (a pin, a map entry, a mode list) stay on one line."""
    inner = indent + "    "
    if isinstance(value, dict):
        if not value:
            return "{}"
        if all(not isinstance(v, (dict, list)) for v in value.values()):
            flat = "{" + ", ".join("%s: %s" % (json.dumps(k), json.dumps(v))
                                   for k, v in value.items()) + "}"
            if len(flat) + len(indent) <= 110:
                return flat
        items = ["%s%s: %s" % (inner, json.dumps(k), chip_text(v, inner)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        if all(not isinstance(v, (dict, list)) for v in value):
            flat = "[" + ", ".join(json.dumps(v) for v in value) + "]"
            if len(flat) + len(indent) <= 110:
                return flat
        items = [inner + chip_text(v, inner) for v in value]
        return "[\n" + ",\n".join(items) + "\n" + indent + "]"
    return json.dumps(value)


def project_text(project):
    """The layout the program itself writes: four-blank indent, ASCII only, no final newline."""
    return json.dumps(project, indent=4, ensure_ascii=True)


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


# --------------------------------------------------------------------------------------------
# Self-check of written files
# --------------------------------------------------------------------------------------------

class Checker:
    def __init__(self, label):
        self.label = label
        self.errors = []

    def expect(self, ok, msg):
        if not ok and len(self.errors) < 50:
            self.errors.append("%s: %s" % (self.label, msg))
        return ok


def check_chip(chip, max_alt):
    c = Checker(chip.get("chip", "?"))
    for key in ("chip", "pin", "ip", "power_domain", "pull", "drive_strength", "slew", "schmitt"):
        c.expect(key in chip, "missing top-level member %s" % key)
    pins, ips = chip["pin"], chip["ip"]

    # Map entries: shape, pin, gpio spelling, io, value; one owner per signal.
    owner = {}
    ball_gpio, ball_reg = {}, {}
    for ip_name, ip in ips.items():
        c.expect(ip["signal"] and ip["signal"][0] in ip["map"], "%s: first signal has no map entry"
                 % ip_name)
        c.expect(sorted(ip["signal"]) == sorted(ip["map"]), "%s: signal list differs from map"
                 % ip_name)
        c.expect(isinstance(ip["mode"], list), "%s: mode is not a list" % ip_name)
        for sig in ip["signal"]:
            tail = sig.rsplit("_", 1)[-1]
            if ip["mode"] and tail not in ip["mode"]:
                c.expect(not any(sig.endswith(m) for m in ip["mode"]),
                         "%s: direct signal %s ends like a mode" % (ip_name, sig))
        for sig, e in ip["map"].items():
            if not c.expect(isinstance(e, list) and len(e) == 6 and all(isinstance(x, str) for x in e),
                            "%s: entry is not six strings" % sig):
                continue
            pin, gpio, io, owv, reg, field = e
            c.expect(sig not in owner, "%s listed by %s and %s" % (sig, owner.get(sig), ip_name))
            owner[sig] = ip_name
            c.expect(pin in pins and pins[pin]["type"] in (0, 4), "%s: pin %s is not an IO ball"
                     % (sig, pin))
            c.expect(re.fullmatch(r"GPIO\d+[A-D][0-7]", gpio) is not None, "%s: gpio %r" % (sig, gpio))
            c.expect(io in ("I", "O", "I/O"), "%s: io %r" % (sig, io))
            parts = owv.split(",")
            c.expect(len(parts) == 3 and all(p.isdigit() for p in parts), "%s: off_width_val %r"
                     % (sig, owv))
            c.expect(0 <= int(parts[-1]) <= MAX_VALUE, "%s: value out of range" % sig)
            c.expect(ball_gpio.setdefault(pin, gpio) == gpio, "%s: ball %s has two GPIOs" % (sig, pin))
            want = ball_reg.setdefault(pin, (reg, field or None))
            if want[1] is None and field:
                ball_reg[pin] = want = (want[0], field)
            c.expect(want[0] == reg and (not field or want[1] == field),
                     "%s: mux register/field differs from the rest of ball %s" % (sig, pin))
            if pin in pins:
                c.expect(sig in pins[pin]["name"].split("/"), "%s: not in the name of ball %s"
                         % (sig, pin))

    # Pins: every function has an entry on that ball, values distinct, GPIO at 0, room for the view.
    listed = 0
    for ball, p in pins.items():
        c.expect(re.fullmatch(r"(?:[A-HJ-NPRT-WY]{1,2})[1-9]\d*", ball) is not None, "ball name %s"
                 % ball)
        c.expect(isinstance(p.get("type"), int) and isinstance(p.get("name"), str), "ball %s shape"
                 % ball)
        if p["type"] not in (0, 4):
            continue
        listed += 1
        funs = p["name"].split("/")
        values = {}
        for f in funs:
            ip = ips.get(owner.get(f))
            if not c.expect(ip is not None and ip["map"][f][0] == ball,
                            "ball %s: %s has no map entry on this ball" % (ball, f)):
                continue
            v = int(ip["map"][f][3].rsplit(",", 1)[-1])
            c.expect(v not in values, "ball %s: value %d used by %s and %s" % (ball, v, values.get(v), f))
            values[v] = f
        c.expect(0 in values and owner.get(values.get(0), "").startswith("gpio"),
                 "ball %s: no GPIO function at value 0" % ball)
        if 0 in values:
            f0 = values[0]
            c.expect(ips[owner[f0]]["map"][f0][1] == f0.replace("_", ""),
                     "ball %s: GPIO function %s and its gpio differ" % (ball, f0))
        c.expect(len(funs) - 1 <= max_alt, "ball %s: %d alternate functions" % (ball, len(funs) - 1))
        c.expect(any(ips[owner[f]]["map"][f][5] for f in funs if f in owner),
                 "ball %s: no selectable function" % ball)
    c.expect(listed > 0, "no listed balls")

    # Power domains.
    pd = chip["power_domain"]
    all_gpios = set(ball_gpio.values())
    seen = {}
    for key in [k for k in pd if k.endswith("key")]:
        for d in pd[key]:
            dom = pd.get(d)
            if not c.expect(isinstance(dom, dict) and isinstance(dom.get("gpio"), list)
                            and isinstance(dom.get("default"), str)
                            and isinstance(dom.get("nets"), list), "domain %s shape" % d):
                continue
            c.expect(all(re.fullmatch(r"\d\.\dV", v) for v in dom["default"].split("/")),
                     "domain %s default %r" % (d, dom["default"]))
            for net in dom["nets"][1:]:
                c.expect(net in pins and pins[net]["type"] == 1, "domain %s: net ball %s" % (d, net))
            for g in dom["gpio"]:
                c.expect(g in all_gpios, "domain %s: unknown GPIO %s" % (d, g))
                seen.setdefault(g, []).append((key, d))
    for g in all_gpios:
        c.expect(g in seen, "GPIO %s is in no domain" % g)
    doubles = [(g, ds) for g, ds in seen.items() if len(ds) > 1]
    c.expect(len(doubles) <= 1, "%d GPIOs are in several domains" % len(doubles))
    for g, ds in doubles:
        c.expect(sorted(k for k, _ in ds) == ["pmuio_key", "vccio_key"],
                 "GPIO %s listed twice other than once in a vccio and once in a pmuio domain" % g)

    # Per-GPIO property tables.
    for table in ("pull", "drive_strength", "slew", "schmitt"):
        t = chip[table]
        kv = t.get("key_value", {})
        c.expect(kv and all(isinstance(v, str) for v in kv.values()), "%s: key_value" % table)
        for g in all_gpios:
            code = t.get(g.lower())
            c.expect(isinstance(code, int) and str(code) in kv, "%s: code of %s" % (table, g))
        c.expect(len(t) == len(all_gpios) + 1, "%s: members other than the GPIOs" % table)
    return c.errors


def check_project(project, text, chip, want_collisions, board=True):
    c = Checker(project.get("name", "?"))
    c.expect(list(project) == ["name", "chip", "modified_date", "io_route", "io_power_domain"],
             "member order")
    c.expect(project["chip"] == chip["chip"], "chip")
    c.expect(text == project_text(project) and not text.endswith("\n"), "text layout")
    cat = catalogue(chip)
    vocab = [PULL, STRENGTH, SLEW, SCHMITT, DIRS, LEVELS]
    per_ball = {}
    for route, row in project["io_route"].items():
        if not c.expect(route in cat, "route %s is not a selectable signal" % route):
            continue
        c.expect(len(row) == 6 and all(v in voc for v, voc in zip(row, vocab)),
                 "route %s: row %r" % (route, row))
        if cat[route][4] != 0:
            c.expect(row[4] == cat[route][3], "route %s: dir differs from the signal's" % route)
        per_ball.setdefault(cat[route][1], []).append(route)
    collisions = sum(1 for r in per_ball.values() if len(r) > 1)
    c.expect(collisions == want_collisions, "%d collision balls, expected %d"
             % (collisions, want_collisions))
    pd = chip["power_domain"]
    known = [d for k in pd if k.endswith("key") for d in pd[k]]
    c.expect(list(project["io_power_domain"]) == known, "domains differ from the chip's")
    empty = 0
    for d, (support, supply, volt) in project["io_power_domain"].items():
        c.expect(support == pd[d]["default"], "domain %s: support text" % d)
        c.expect(volt == "" or volt in support.split("/"), "domain %s: voltage %s" % (d, volt))
        empty += supply == ""
    c.expect(empty == 1, "%d domains without supply, expected 1" % empty)
    if board:
        gd = gpio_domain(chip)
        for route in project["io_route"]:
            d = gd.get(cat[route][2]) if route in cat else None
            c.expect(d and project["io_power_domain"][d][1] != "",
                     "route %s is in domain %s, which has no supply" % (route, d))
    return c.errors


def stats(chip, project=None):
    cat = catalogue(chip)
    listed = sum(1 for p in chip["pin"].values() if p["type"] in (0, 4))
    others = len(chip["pin"]) - listed
    gpio_ips = sum(1 for n in chip["ip"] if n.startswith("gpio"))
    alts = [len(p["name"].split("/")) - 1 for p in chip["pin"].values() if p["type"] in (0, 4)]
    line = ("%s: %d listed balls (+%d supply balls), %d IPs (%d GPIO banks), %d signals selectable, "
            "%d unselectable, up to %d alternates per ball (mean %.1f)"
            % (chip["chip"], listed, others, len(chip["ip"]), gpio_ips, len(cat),
               sum(len(ip["map"]) for ip in chip["ip"].values()) - len(cat), max(alts),
               sum(alts) / len(alts)))
    if project:
        line += "; %s: %d routes" % (project["name"], len(project["io_route"]))
    return line


def load(path):
    with open(path, encoding="ascii") as f:
        text = f.read()
    return json.loads(text), text


def verify(chip_path, ppr_path, max_alt, want_collisions, board=True):
    chip, _ = load(chip_path)
    project, text = load(ppr_path)
    errors = check_chip(chip, max_alt) + check_project(project, text, chip, want_collisions, board)
    print(stats(chip, project))
    return errors


# --------------------------------------------------------------------------------------------

CV7100_BOARD = [("uart2", ["TX", "RX"]), ("i2c1", ["SCL", "SDA"]),
                ("emmc", [b for b, _ in KINDS["emmc"]["full"]]),
                ("sdmmc0", [b for b, _ in KINDS["sdmmc"]["full"]]),
                ("pwm1", [""])]
CV7200_BOARD = [("uart2", ["TX", "RX"]), ("i2c1", ["SCL", "SDA"]), ("i2c3", ["SCL", "SDA"]),
                ("emmc", [b for b, _ in KINDS["emmc"]["full"]]),
                ("sdmmc0", [b for b, _ in KINDS["sdmmc"]["full"]]),
                ("gmac0", [b for b, _ in KINDS["gmac"]["full"]]),
                ("i2s1", ["SCLK_TX", "LRCK_TX", "SDO0", "SDI0"]),
                ("can0", ["TX", "RX"]), ("pcie20", ["CLKREQN", "PERSTN"]),
                ("spi1", ["CLK", "MOSI", "MISO", "CS0"]), ("pwm4", [""])]


def main():
    ap = argparse.ArgumentParser(description="Write the demo chips to data/, or a big chip with --big.")
    ap.add_argument("--big", metavar="OUTDIR", help="write OUTDIR/CVBIG.json and OUTDIR/CVBIG.ppr")
    ap.add_argument("--pins", type=int, default=1500, help="IO balls of the big chip (default 1500)")
    args = ap.parse_args()
    errors = []
    if args.big:
        os.makedirs(args.big, exist_ok=True)
        recipe = cvbig_recipe(args.pins)
        chip = make_chip(recipe)
        project = make_big_project(chip, recipe["seed"] + 1)
        cpath = os.path.join(args.big, "CVBIG.json")
        ppath = os.path.join(args.big, "CVBIG.ppr")
        write(cpath, chip_text(chip) + "\n")
        write(ppath, project_text(project))
        errors += verify(cpath, ppath, recipe["max_alt"], 20, board=False)
    else:
        data = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data")
        data = os.path.normpath(data)
        for recipe, board, plan, collisions in ((cv7100_recipe(), "CV7100-EVB", CV7100_BOARD, 0),
                                                (cv7200_recipe(), "CV7200-EVB", CV7200_BOARD, 1)):
            chip = make_chip(recipe)
            project = make_template(chip, board, plan, recipe["seed"] + 1, collision=collisions > 0)
            cpath = os.path.join(data, recipe["chip"] + ".json")
            ppath = os.path.join(data, board + ".ppr")
            write(cpath, chip_text(chip) + "\n")
            write(ppath, project_text(project))
            errors += verify(cpath, ppath, recipe["max_alt"], collisions)
    for e in errors:
        print("error: " + e, file=sys.stderr)
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
