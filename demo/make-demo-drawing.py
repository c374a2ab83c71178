#!/usr/bin/python3
"""Writes the demo drawing: a few streets of a small town with the telecom
network drawn the way Vantora reads it - blocks with attributes on "UTT-"
layers of the delivered layer catalogue, description blocks repeating the
key attributes, and the commune of some objects as extended data.

usage: make-demo-drawing.py CONTENT_DIR OUT.dxf
CONTENT_DIR is db/content (layer colours and description blocks come from it).
"""

import csv
import os
import sys

import ezdxf

APP = "OrbCADTeryt"
TOWN = "020101_1"     # Bolesławiec, urban commune
COUNTRY = "020102_2"  # Bolesławiec, rural commune

# Block name -> attribute tags in the order the block defines them; the key
# attribute (if the catalogue gives one) is shown, the others are hidden.
BLOCKS = {
    "UTT_STUDNIA": ["TYP", "NRSTUD", "INFDOD", "OBSZAR", "GEOLO", "GEOLA", "ADRES"],
    "UTT_KANALIZACJA": ["DL", "ILOTW", "INFDOD", "OBSZAR", "STUDOD", "STUDDO", "TYPKN", "OZNACZENIE", "DLN"],
    "UTT_RUROCIAG": ["DL", "ILOTW", "INFDOD", "OBSZAR", "STUDNIAOD", "STUDNIADO", "TYPKN", "DOD1"],
    "UTT_RURA_OBIEKTOWA": ["OBNR", "OBTYP", "OBDL", "DOTRAS", "GEOLO", "GEOLA"],
    "UTT_SZAFKA": ["OBSZAR", "POJEMNOSC", "GMINA", "MIEJSCOWOSC", "ULICA", "NRDOMU", "TYPSZ", "INFDOD"],
    "UTT_KABEL_MIEDZ": ["OBSZAR", "TYPKB", "NRKAB", "DL", "INFDOD", "DLE", "REZERWA"],
    "UTT_ZLACZE_MIEDZ": ["NRZLAC", "OBSZAR", "INFDOD", "TYPZL", "ADRES"],
    "UTT_ZAKONCZENIE_MIEDZ": ["OBSZAR", "NRKAB", "INFDOD", "TYPZK", "ILPAR", "ADRES"],
    "UTT_KABEL_OPTO": ["TYPKO", "DL", "DLOPT", "NRKAB", "TLUMIENIE"],
    "UTT_ZLACZE_OPTO": ["NRZL", "DLTRAS", "DLINSTAL", "DLOPT", "TLUMIENIE", "NRRYS", "ADRES",
                        "ZAP", "ZAP1", "ZAP2"],
    "UTT_ZAKONCZENIE_OPTO": ["ID", "INFDOD", "OPIS", "DOD1"],
    "UTT_ZAKONCZENIE_OPTO_AB": ["ID", "INFDOD", "OPIS"],
    "UTT_WLOKNO": ["ID", "INFDOD", "RELACJA"],
    "UTT_OPIS": ["ID"] + ["LINIA%02d" % i for i in range(1, 11)],
}


def read_csv(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f))


def layer_colours(content):
    """Layer name -> CAD colour index, mapped from the catalogue's screen colour."""
    mapping = {r["KOLORWIN"]: int(r["KOLORACAD"]) for r in read_csv(content, "DS_WARMAPKOLOR.csv")}
    return {r["WARSTWA"]: mapping.get(r["KOLORWIN"], 7) for r in read_csv(content, "DB_WAR.csv")}


def key_attributes(content):
    return {r["NAZWA"]: r["ATRYBUTKEY"] for r in read_csv(content, "DB_BLOKIOPISY.csv")}


def define_blocks(doc, keys):
    for name, tags in BLOCKS.items():
        block = doc.blocks.new(name)
        if name in ("UTT_STUDNIA", "UTT_SZAFKA", "UTT_ZLACZE_MIEDZ", "UTT_ZLACZE_OPTO"):
            block.add_lwpolyline([(-1.5, -1), (1.5, -1), (1.5, 1), (-1.5, 1)], close=True)
        else:
            block.add_circle((0, 0), 0.8)
        for i, tag in enumerate(tags):
            flags = 0 if tag == keys.get(name) else 1  # only the key text shows
            block.add_attdef(tag, (2.0, 1.0 - 1.4 * i), dxfattribs={"height": 1.0, "flags": flags})


class Network:
    def __init__(self, doc, colours):
        self.doc = doc
        self.msp = doc.modelspace()
        self.colours = colours

    def layer(self, name):
        if name not in self.doc.layers:
            self.doc.layers.add(name, color=self.colours.get(name, 7))
        return name

    def block(self, name, layer, point, values, commune=None):
        ref = self.msp.add_blockref(name, point, dxfattribs={"layer": self.layer(layer)})
        ref.add_auto_attribs({k: v for k, v in values.items()})
        for attrib in ref.attribs:
            attrib.dxf.layer = layer
        if commune:
            ref.set_xdata(APP, [(1000, commune)])
        return ref

    def line(self, layer, points):
        self.msp.add_lwpolyline(points, dxfattribs={"layer": self.layer(layer)})


def draw(doc, content):
    net = Network(doc, layer_colours(content))

    # Streets: kerbs and names (not telecom layers).
    net.layer("ULICE")
    net.layer("OPISY_ULIC")
    for y in (0, 200):
        net.line("ULICE", [(-20, y - 6), (420, y - 6)])
        net.line("ULICE", [(-20, y + 6), (420, y + 6)])
    net.line("ULICE", [(194, -150), (194, 260)])
    net.line("ULICE", [(206, -150), (206, 260)])
    for text, point, rotation in (("ul. Mickiewicza", (40, -4), 0), ("ul. Kościuszki", (40, 196), 0),
                                  ("ul. Słowackiego", (202, 40), 90)):
        net.msp.add_text(text, dxfattribs={"layer": "OPISY_ULIC", "height": 3, "insert": point,
                                           "rotation": rotation})

    # Cable chambers along ul. Mickiewicza and ul. Słowackiego.
    chambers = [("S-01", (0, 10)), ("S-02", (90, 10)), ("S-03", (200, 10)), ("S-04", (300, 10)),
                ("S-05", (400, 10)), ("S-06", (210, 100)), ("S-07", (210, 200)), ("S-08", (300, 210))]
    for i, (number, point) in enumerate(chambers):
        state = "P" if number == "S-08" else "I"
        street = "Mickiewicza" if point[1] == 10 else "Słowackiego" if point[0] == 210 else "Kościuszki"
        net.block("UTT_STUDNIA", "UTT-KNX-STZ%s-B" % state, point,
                  {"TYP": "SK-1" if i % 3 else "SK-2", "NRSTUD": number, "OBSZAR": "Centrum",
                   "INFDOD": "projekt 2026" if state == "P" else "",
                   "GEOLO": "15.%05d" % (56120 + i * 37), "GEOLA": "51.%05d" % (26410 + i * 21),
                   "ADRES": "ul. %s %d" % (street, 2 + 2 * i)},
                  commune=TOWN if i < 6 else None)

    # Cable ducts between neighbouring chambers: the duct line and its description block.
    ducts = [(0, 1, "90,0"), (1, 2, "110,5"), (2, 3, "100,0"), (3, 4, "100,0"), (2, 5, "90,0"),
             (5, 6, "100,0"), (6, 7, "92,3")]
    for n, (a, b, length) in enumerate(ducts):
        (na, pa), (nb, pb) = chambers[a], chambers[b]
        planned = nb == "S-08"
        layer = "UTT-KNX-KBZ%s-B" % ("P" if planned else "I")
        net.line(layer, [pa, pb])
        middle = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2 - 4)
        net.block("UTT_KANALIZACJA", layer, middle,
                  {"DL": length, "ILOTW": "4" if n < 4 else "2", "OBSZAR": "Centrum", "STUDOD": na,
                   "STUDDO": nb, "TYPKN": "KK-4/110" if n < 4 else "KK-2/110",
                   "OZNACZENIE": "KN-%s-%s" % (na[2:], nb[2:]), "DLN": ""})

    # A pipeline to the school and a building conduit inside it.
    net.line("UTT-KNX-RKZP-B", [(300, 10), (300, -60), (340, -60)])
    net.block("UTT_RUROCIAG", "UTT-KNX-RKZP-B", (305, -30),
              {"DL": "110,0", "ILOTW": "1", "OBSZAR": "Centrum", "STUDNIAOD": "S-04", "TYPKN": "RHDPE 40",
               "DOD1": "Szkoła Podstawowa nr 1"})
    net.block("UTT_RURA_OBIEKTOWA", "UTT-KXX-OBBI-B", (345, -60),
              {"OBNR": "OB-1", "OBTYP": "RB 32", "OBDL": "24,5", "DOTRAS": "RK S-04", "GEOLO": "15.57010",
               "GEOLA": "51.26102"})

    # Cabinets.
    for number, point, street in (("SZ-1", (95, 22), "Mickiewicza 7"), ("SZ-2", (215, 205), "Słowackiego 30")):
        street_name, house = street.rsplit(" ", 1)
        net.block("UTT_SZAFKA", "UTT-KMX-SZZI-B", point,
                  {"OBSZAR": "Centrum", "POJEMNOSC": "400", "GMINA": "Bolesławiec",
                   "MIEJSCOWOSC": "Bolesławiec", "ULICA": "ul. " + street_name, "NRDOMU": house,
                   "TYPSZ": "SZK-400", "INFDOD": number}, commune=TOWN)

    # Copper: a trunk cable in the ducts, two distribution cables, joints, terminations.
    net.line("UTT-KMM-KBKI-B", [(0, 12), (200, 12), (210, 102)])
    copper = [("KM-001", "UTT-KMM-KBKI-B", (60, 16), "XzTKMXpw 100x4x0,5", "200K+12Z", "2M"),
              ("KR-101", "UTT-KMR-KBZI-B", (150, 30), "XzTKMXpw 25x4x0,5", "85K 3Z", ""),
              ("KR-102", "UTT-KMR-KBNP-B", (260, 220), "YTKSY 10x2x0,8", "120S+4Z", "")]
    for number, layer, point, kind, length, reserve in copper:
        net.block("UTT_KABEL_MIEDZ", layer, point,
                  {"OBSZAR": "Centrum", "TYPKB": kind, "NRKAB": number, "DL": length, "REZERWA": reserve},
                  commune=TOWN)
        # Its description block next to it: only the key, filled in on write-back.
        net.block("UTT_KABEL_MIEDZ", layer, (point[0], point[1] + 8), {"NRKAB": number, "DL": "", "TYPKB": ""})
    net.block("UTT_ZLACZE_MIEDZ", "UTT-KMX-ZLKI-B", (90, 14),
              {"NRZLAC": "ZM-1", "OBSZAR": "Centrum", "TYPZL": "mufa 100", "ADRES": "S-02"})
    net.block("UTT_ZLACZE_MIEDZ", "UTT-KMX-ZLZI-B", (205, 60),
              {"NRZLAC": "ZM-2", "OBSZAR": "Centrum", "TYPZL": "mufa 25", "ADRES": "ul. Słowackiego"})
    net.block("UTT_ZAKONCZENIE_MIEDZ", "UTT-KMX-ZKBI-B", (98, 24),
              {"OBSZAR": "Centrum", "NRKAB": "KR-101", "TYPZK": "łączówka LSA", "ILPAR": "25",
               "ADRES": "SZ-1"})
    net.block("UTT_ZAKONCZENIE_MIEDZ", "UTT-KMX-ZKNP-B", (262, 232),
              {"OBSZAR": "Centrum", "NRKAB": "KR-102", "TYPZK": "puszka słupowa", "ILPAR": "10",
               "ADRES": "ul. Kościuszki 14"})

    # Optical: two cables with a joint in S-03, terminations, subscribers, fibres.
    net.line("UTT-KOX-KBKI-B", [(0, 8), (400, 8)])
    net.line("UTT-KOX-KBKP-B", [(200, 8), (212, 200), (300, 208)])
    net.block("UTT_KABEL_OPTO", "UTT-KOX-KBKI-B", (300, 4),
              {"TYPKO": "Z-XOTKtsd 24J", "DL": "400,5", "DLOPT": "422,0", "NRKAB": "KO-01",
               "TLUMIENIE": "0,35 dB/km"}, commune=TOWN)
    net.block("UTT_KABEL_OPTO", "UTT-KOX-KBKP-B", (214, 150),
              {"TYPKO": "Z-XOTKtsd 12J", "DL": "292.3", "DLOPT": "310", "NRKAB": "KO-02",
               "TLUMIENIE": "0,36 dB/km"}, commune=COUNTRY)
    net.block("UTT_ZLACZE_OPTO", "UTT-KOX-ZLKI-B", (200, 14),
              {"NRZL": "ZO-1", "DLTRAS": "200-200", "DLINSTAL": "210 215", "DLOPT": "212,5-220",
               "TLUMIENIE": "0,05", "NRRYS": "T-03", "ADRES": "S-03", "ZAP": "12/24", "ZAP1": "KO-01",
               "ZAP2": "KO-02"}, commune=TOWN)
    net.block("UTT_ZAKONCZENIE_OPTO", "UTT-KOX-ZKBI-B", (400, 14),
              {"ID": "PPO-1", "INFDOD": "przełącznica 24", "OPIS": "budynek centrali", "DOD1": "ODF 1"})
    net.block("UTT_ZAKONCZENIE_OPTO", "UTT-KOX-ZKBP-B", (300, 214),
              {"ID": "PPO-2", "INFDOD": "przełącznica 12", "OPIS": "szafa OLT", "DOD1": "ODF 2"})
    for i, point in enumerate(((320, 216), (330, 216), (340, 216))):
        net.block("UTT_ZAKONCZENIE_OPTO_AB", "UTT-KOA-ZKBP-B", point,
                  {"ID": "ONT-%d" % (i + 1), "INFDOD": "abonent", "OPIS": "ul. Kościuszki %d" % (20 + 2 * i)},
                  commune=COUNTRY)
    for i, relation in enumerate(("PPO-1 / ZO-1 w1-12", "ZO-1 / PPO-2 w1-12")):
        net.block("UTT_WLOKNO", "UTT-KOW-KBKI-B", (120 + 150 * i, 2),
                  {"ID": "W-%02d" % (i + 1), "INFDOD": "G.652D", "RELACJA": relation})

    # Universal descriptions.
    net.block("UTT_OPIS", "UTT-KXX-OPZI-B", (20, 60),
              {"ID": "OP-1", "LINIA01": "Sieć telekomunikacyjna - stan istniejący",
               "LINIA02": "Bolesławiec, ul. Mickiewicza", "LINIA03": "Inwentaryzacja 2026"})
    net.block("UTT_OPIS", "UTT-KXX-OPZP-B", (250, 240),
              {"ID": "OP-2", "LINIA01": "Projektowana rozbudowa", "LINIA02": "ul. Kościuszki"})


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    content, out = sys.argv[1], sys.argv[2]
    doc = ezdxf.new("R2000")
    doc.header["$DWGCODEPAGE"] = "ANSI_1250"
    doc.header["$INSUNITS"] = 6  # metres
    doc.appids.new(APP)
    define_blocks(doc, key_attributes(content))
    draw(doc, content)
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    doc.saveas(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
