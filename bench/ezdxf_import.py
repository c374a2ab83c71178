#!/usr/bin/python3
"""What an import reads, done with ezdxf: every block reference of the
drawing with its attributes (tag, text) and its OrbCADTeryt extended data.
usage: ezdxf_import.py FILE.dxf"""
import sys

import ezdxf

doc = ezdxf.readfile(sys.argv[1])
blocks = attributes = xdata = 0
for insert in doc.modelspace().query("INSERT"):
    blocks += 1
    for attrib in insert.attribs:
        attributes += 1
        _ = (attrib.dxf.tag, attrib.dxf.text)
    if insert.has_xdata("OrbCADTeryt"):
        xdata += len(insert.get_xdata("OrbCADTeryt"))
print(f"{blocks} blocks, {attributes} attributes, {xdata} xdata values")
