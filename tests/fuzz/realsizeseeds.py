#!/usr/bin/env python3
"""Writes the fuzz targets' seeds of real size: files as large as the program meets them (a wall
of many screens split into windows, several packets of decoder file text, a long HTTP answer,
the demo organisation and a large one, many tour plans, ...), so that a fuzzing run starts from
inputs past the first few hundred bytes. The output is kept in the corpus folders; run again after
a format changes:  tests/fuzz/realsizeseeds.py
Everything is made here, from the demo data and a fixed pseudo-random sequence."""

import json
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
DEMO = os.path.join(SOURCE, "resources", "app", "demo-server")
rng = random.Random(20261214)


def write(relative, data):
    path = os.path.join(HERE, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(path, "wb") as f:
        f.write(data)


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


# ---- decoder files: the framed form of tests/decoderlib/helper_replay.h --------------------
# byte 0 = 0 (framed), bytes 1 and 2 the frame's operation (2, read) and file type, byte 3 the
# packet size (1 + 118 x byte: 254 gives 29973 bytes, about a real decoder's 30000), byte 4 = 0
# (packet count and index in every frame), bytes 5 and 6 unused; then the file's text with the
# NUL that travels with it.
PREFIX = "@454/"


def decoder_file(file_type, text, size_byte=254):
    return bytes([0, 2, file_type, size_byte, 0, 0, 0]) + text.encode("utf-8") + b"\0"


def numbers(values):
    out = []
    for v in values:
        out.append(str(int(v)) if float(v).is_integer() else ("%.8f" % v).rstrip("0"))
    return ",".join(out)


def screen_items(rows, cols, side, ids):
    """Items of a wall of rows x cols screens: single, joint and split screens and a PIP."""
    items = []
    unit = 420.0
    for r in range(rows):
        for c in range(cols):
            sid = r * cols + c + 1
            x1, y1 = c * side, r * side
            x2, y2 = x1 + side, y1 + side
            kind = sid % 5
            if kind == 0:  # one window
                w = next(ids)
                items.append({"id": sid, "st": 0, "cl": 0, "pp": "%d,%d" % (w, w),
                              "up": numbers([x1, y1, x2, y2])})
            elif kind == 1 and c + 1 < cols:  # joined with the screen to its right
                w = next(ids)
                items.append({"id": sid, "st": 1, "cl": 0,
                              "pp": "%d,%d,%s" % (w, w, numbers([0, 0, unit, unit, 2 * unit, unit])),
                              "up": numbers([x1, y1, x1 + 2 * side, y2])})
            else:  # split into n x n windows
                n = 2 + sid % 3
                pp, up = [], []
                for k in range(n * n):
                    w = next(ids)
                    a, b = k % n, k // n
                    wx1, wy1 = x1 + a * side / n, y1 + b * side / n
                    wx2, wy2 = wx1 + side / n, wy1 + side / n
                    pp.append("%d,%d,%s" % (w, w, numbers([a * unit / n, b * unit / n, (a + 1) * unit / n,
                                                           (b + 1) * unit / n])))
                    up.append(numbers([wx1, wy1, wx2, wy2]))
                items.append({"id": sid, "st": 2, "cl": 100 if sid == 7 else 0, "pp": ";".join(pp),
                              "up": ";".join(up)})
    # A picture-in-picture window over the first split screen.
    first = next(i for i in items if i["st"] == 2)
    items.append({"id": first["id"], "st": 3, "cl": 0, "pp": "9000,9000,0,0,%s" % numbers([side / 3, side / 3]),
                  "up": numbers([10, 10, 10 + side / 3, 10 + side / 3])})
    return items


def ids_from(start):
    n = start
    while True:
        yield n
        n += 1


def window_file():
    rows, cols, side = 6, 8, 420
    items = screen_items(rows, cols, side, ids_from(1))
    return PREFIX + "%d/%d/%d/%d/1/0/[" % (cols * side, rows * side, rows, cols) + compact(items)


def mode_file():
    modes = []
    for m in range(1, 9):
        items = screen_items(4, 4, 420, ids_from(1))
        outputs = [i for i in items if i["st"] <= 2]
        tours = [{"id": k, "outputId": str(1 + k % 16), "inputId": str(100 + k), "longTime": str(5 + k % 50),
                  "beginTime": "%02d:00" % (k % 24), "endTime": "%02d:30" % ((k + 8) % 24),
                  "gn": 1 + k % 4} for k in range(1, 13)]
        modes.append({"id": m, "name": "Mode %d" % m, "isShow": "1/4/4/0/", "width": 1680, "height": 1680,
                      "outputList": outputs, "IFOlist": tours})
    return PREFIX + compact(modes)


def input_file():
    inputs = []
    for i in range(1, 181):
        inputs.append({"id": i, "num": i, "name": "Bus %d camera %d" % (100 + i // 8, 1 + i % 8),
                       "typeName": "rtsp" if i % 3 else "", "group": str(1 + i % 12),
                       "location": "10.20.%d.%d" % (i // 200, 1 + i % 200),
                       "gn": None if i % 7 == 0 else 1 + i % 12, "port": str(554 if i % 3 else 0),
                       "stream": i % 2, "userName": "admin" if i % 2 else "", "password": "",
                       "remark": "D%04d;C%02d" % (1000 + i // 8, 1 + i % 8), "time": i % 60,
                       "fond": "Sans" if i % 5 == 0 else "", "fondColor": "#ffffff" if i % 5 == 0 else "",
                       "fondSize": "12" if i % 5 == 0 else "", "show": i % 2,
                       "grName": None if i % 7 == 0 else "Group %d" % (1 + i % 12), "ad": i % 2})
    return PREFIX + compact(inputs)


def input_group_file():
    groups = [{"id": g, "name": "Depot %d yard" % g, "remark": "line %d, gate %d" % (g % 9, g % 4)}
              for g in range(1, 201)]
    return PREFIX + compact(groups)


def local_input_file():
    locals_ = [{"id": i, "name": ["hdmi", "vga", "dvi", "sdi"][i % 4] + str(i), "cc": i % 3, "cf": i % 5,
                "cs": i % 7, "C": "#%06x" % (i * 40503 % 0xffffff)} for i in range(1, 129)]
    return PREFIX + compact(locals_)


def relation_file():
    relations = [{"id": k, "outputId": str(1 + k % 64), "inputId": str(1 + k % 180), "longTime": str(5 + k % 120),
                  "beginTime": "%02d:%02d" % (k % 24, k % 60), "endTime": "%02d:%02d" % ((k + 6) % 24, (k * 7) % 60),
                  "gn": None if k % 11 == 0 else 1 + k % 12} for k in range(1, 401)]
    return PREFIX + compact(relations)


def query_reply(query, code, text, packet=1800):
    """A query's reply in the raw form (byte 0's bit 0 set, bits 1 to 7 the query): packets of
    operation 3 and the query's code, each a header, one byte before the records' text, and at
    most `packet` bytes of that text (what a decoder sends in one packet of that answer)."""
    data = text.encode("utf-8")
    parts = [data[i:i + packet] for i in range(0, len(data), packet)] or [b""]
    out = bytes([query << 1 | 1])
    for i, part in enumerate(parts):
        length = 9 + len(part)
        out += bytes([0x82, length >> 8, length & 255, 0, 0, 0, 0, 3, code, len(parts), i + 1, 0]) + part
    return out


def decoder_seeds():
    write("corpus_decoder/windowfile/real-size-wall", decoder_file(1, window_file(), 60))
    write("corpus_decoder/modefile/real-size-modes", decoder_file(8, mode_file()))
    write("corpus_decoder/inputfile/real-size-inputs", decoder_file(3, input_file()))
    write("corpus_decoder/inputgroupfile/real-size-groups", decoder_file(6, input_group_file(), 60))
    write("corpus_decoder/localinputfile/real-size-local-inputs", decoder_file(4, local_input_file(), 30))
    write("corpus_decoder/relationfile/real-size-relations", decoder_file(7, relation_file()))
    states = ",".join("%d:%d:%d:%s:%d" % (w, 1 + w % 30, w % 2, ["1920*1080", "1280*720", "720*576"][w % 3], w % 4)
                      for w in range(1, 257))
    write("corpus_decoder/queryreplies/real-size-window-states", query_reply(0, 4, states))
    found = "".join("Bus %d camera %d,%d;" % (100 + i // 8, 1 + i % 8, i) for i in range(1, 601))
    write("corpus_decoder/queryreplies/real-size-input-search", query_reply(1, 2, found, 990))


# ---- HTTP: a long answer in 1 KB reads, a second one on the same connection -------------------
def http_seed():
    body = "".join("<tr><td>%d</td><td>Bus %d</td><td>camera %d</td><td>10.20.%d.%d</td></tr>\n"
                   % (i, 100 + i // 8, 1 + i % 8, i // 250, i % 250) for i in range(1, 400))
    body = "<html><body><table>\n" + body + "</table></body></html>\n"
    head = ["HTTP/1.1 200 OK", "Server: wall", "Date: Mon, 14 Dec 2026 02:00:00 GMT",
            "Content-Type: text/html; charset=UTF-8", "Content-Length: %d" % len(body.encode()),
            "Cache-Control: no-cache", "Connection: keep-alive", "CSeq: 7"]
    head += ["X-Channel-%d: D%04dC%02d" % (i, 1000 + i, 1 + i % 8) for i in range(1, 25)]
    first = "\r\n".join(head) + "\r\n\r\n" + body
    second = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nCSeq: 8\r\n\r\nnot found"
    # Bytes 0 and 1: pieces of 64 x 16 + 1 bytes.
    write("corpus_http/real-size-answer", b"\x00\x40" + (first + second).encode())


# ---- the organisation: the demo's and a large one ------------------------------------------
def organisation(departments, devices_per, channels):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<Organization grade="1" id="1" modifiedTime="1765497600">',
           '  <Department id="1" type="0" name="总部" coding="0001">']
    device = 1000
    for d in range(2, 2 + departments):
        out.append('    <Department id="%d" type="1" name="Fleet %d" coding="0001%02d">' % (d, d, d))
        for _ in range(devices_per):
            device += 1
            single = device % 9 == 0
            n = 1 if single else channels
            out.append('      <Device id="D%d" type="1" model="MDVR-%d" manufacturer="%d" ip="10.20.%d.%d" '
                       'title="Bus %d" desc="line %d" channel="%d" alertout="1" alert="2" port="9001" user="admin" '
                       'password="" coding="0001%02d%02d" typeid="%d" rights="9001:1,2,3,4,5,6,7,8$9002:1,2,3,4$'
                       '9003:1,2$9004$9007:1,2">'
                       % (device, n, device % 3, d, device % 250, device, d, n, d, device % 100,
                          2 if single else 1))
            for c in range(1, n + 1):
                out.append('        <Channel num="%d" type="%d" id="D%dC%02d" camera="D%dC%02d" title="Camera %d"/>'
                           % (c, 1 if c == 8 else 0, device, c, device, c, c))
            out.append('        <Alarm num="1" title="Door"/>')
            out.append('        <Alarm num="2" title="Panic"/>')
            out.append('      </Device>')
        out.append('    </Department>')
    out += ['  </Department>', '</Organization>', '']
    return "\n".join(out)


def organisation_seeds():
    with open(os.path.join(DEMO, "organization.xml"), "rb") as f:
        demo = f.read()
    write("corpus_orgreader/demo-organization.xml", demo)
    write("corpus_orgreader/real-size-organization.xml", organisation(5, 8, 8))
    write("corpus_xmlnesting/demo-organization", demo)


# ---- tour plans, monitor scheme, layout, TV wall documents ---------------------------------
def tour_seed():
    plans = []
    for p in range(1, 41):
        times = []
        for t in range(1 + p % 8):
            begin = (p * 37 + t * 180) % 1440
            end = min(begin + 20 + (p * t) % 90, 1439)
            times.append({"begin": "%02d:%02d" % (begin // 60, begin % 60), "end": "%02d:%02d" % (end // 60, end % 60)})
        plans.append({"name": "Plan %d" % p if p % 4 else "巡视 %d" % p, "time": times})
    write("corpus_tourplan/real-size-plans.json", json.dumps(plans, ensure_ascii=False, indent=4))


def monitor_scheme_seed():
    out = ['<?xml version="1.0" encoding="UTF-8" ?>', '<MonitorScheme>', '    <Tasks idCreator="16">']
    for t in range(1, 17):
        windows = [1, 4, 9, 16][t % 4]
        out.append('        <Task id="%d" name="Task %d" windows="%d">' % (t, t, windows))
        for w in range(1, windows + 1):
            out.append('            <Window wndNO="%d">' % w)
            for c in range((t + w) % 4):
                out.append('                <Channel id="D%dC%02d" subStream="%d" timeSpan="%d" presetPos="%d" />'
                           % (1001 + (t + c) % 96, 1 + (w + c) % 8, 1 + c % 2, 10 + 5 * c, c % 3))
            out.append('            </Window>')
        out.append('        </Task>')
    out += ['    </Tasks>', '</MonitorScheme>', '']
    write("corpus_monitorscheme/real-size-scheme.xml", "\n".join(out))


def preview_seed():
    out = ['<?xml version="1.0" encoding="UTF-8" ?>', '<preview>',
           '    <monitor Page="1" WndCount="64" bProj="0" ProjName="">']
    for w in range(1, 65):
        if w % 3:
            out.append('        <Wnd WndNo="%d" RealPlayType="%d" ChannelID="D%dC%02d" PlayStatus="1" Fluency="%d" '
                       'DefaultColor="%d:%d:%d:%d" />' % (w, 1 + w % 2, 1001 + w // 8, 1 + w % 8, w % 5,
                                                         w % 128, 64, 64, (w * 3) % 128))
        else:
            out.append('        <Wnd WndNo="%d" DefaultColor="64:64:64:%d" />' % (w, w % 128))
    out += ['    </monitor>', '</preview>', '']
    write("corpus_preview/real-size-preview.xml", "\n".join(out))


def decoder_documents_seeds():
    # Loopback addresses where no decoder listens (never the demo's 127.0.0.90 and up): a login
    # to one fails at once.
    out = ['<?xml version="1.0" encoding="utf-8" ?>', '<DeviceList>']
    for d in range(1, 65):
        out.append('    <Device id="%d" ip="127.0.1.%d" manufacturer="30" title="Decoder %d" user="admin" password="" '
                   'row="%d" column="%d" vender="0" port="%d" />' % (d, d, d, 1 + d % 4,
                                                                    1 + d % 6, 0 if d % 2 else 8000))
    out += ['</DeviceList>', '']
    write("corpus_matrixdevicelist/real-size-list.xml", "\n".join(out))

    out = ['<?xml version="1.0" encoding="UTF-8" ?>', '<PPRPROGRAM>']
    for p in range(1, 21):
        out.append('    <PROGRAM id="%d" name="Program %d" used="%d">' % (p, p, p % 2))
        for w in range(16):
            x, y = (w % 4) * 480, (w // 4) * 270
            out.append('        <WND devID="D%dC%02d" left="%d" top="%d" right="%d" bottom="%d" />'
                       % (1001 + (p + w) % 96, 1 + w % 8, x, y, x + 479, y + 269))
        out.append('    </PROGRAM>')
    out += ['    <GLOBAL index="21" />', '</PPRPROGRAM>', '']
    write("corpus_decoderdocs/real-size-programs.xml", "\n".join(out))

    out = ['<?xml version="1.0" encoding="UTF-8" ?>', '<Schemes>']
    for s in range(1, 3):
        out.append('    <Scheme ID="%d">' % (s + 1))
        for m in range(1, 3):
            rows, cols = 2, 4
            out.append('        <Matrix ID="W%d">' % m)
            out.append('            <Canvas Height="%d" Width="%d" Row="%d" Col="%d" Mode="0" Resolution="0">'
                       % (rows * 420, cols * 420, rows, cols))
            wid = 1
            for r in range(rows):
                for c in range(cols):
                    x1, y1 = c * 420, r * 420
                    n = 1 + (r * cols + c) % 3
                    state = 0 if n == 1 else 2
                    out.append('                <Screen ID="%d" State="%d" Click="0" X1="%d" Y1="%d" X2="%d" Y2="%d" '
                               'JointX="0" JointY="0">' % (r * cols + c + 1, state, x1, y1, x1 + 420, y1 + 420))
                    for k in range(n * n):
                        a, b = k % n, k // n
                        out.append('                    <Window ID="%d" Number="%d" X1="%d" Y1="%d" X2="%d" Y2="%d" />'
                                   % (wid, wid, x1 + a * 420 // n, y1 + b * 420 // n, x1 + (a + 1) * 420 // n,
                                      y1 + (b + 1) * 420 // n))
                        wid += 1
                    out.append('                </Screen>')
            out.append('            </Canvas>')
            out.append('        </Matrix>')
        out.append('    </Scheme>')
    out += ['</Schemes>', '']
    # Byte 0: the scheme asked for.
    write("corpus_matrixscheme/real-size-schemes", b"\x03" + "\n".join(out).encode())


# ---- alarm documents and the e-map ---------------------------------------------------------
ALARMS = ["MotionDetect", "VideoLost", "VAnalyze", "ExternalAlarm", "VideoShelter", "HumanDetect"]


def alarm_seeds():
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<AlarmEnable>', '    <ByType>']
    out += ['        <%s enable="%d"/>' % (a, i % 2) for i, a in enumerate(ALARMS)]
    out += ['    </ByType>', '    <ByDevice>']
    for d in range(1001, 1021):
        out.append('        <Device id="D%d" harddisk="%d" outside="%s" exTime="%s">'
                   % (d, d % 2, format(d % 16, "04b"), format(d % 8, "04b")))
        for c in range(1, 9):
            out.append('            <Channel num="%d" motion="%d" lost="%d" cover="%d" anylize="%d" motionTime="%d" '
                       'lostTime="%d" coverTime="%d" alizeTime="%d"/>'
                       % (c, c % 2, (c + 1) % 2, c % 3 == 0, c % 4 == 0, c * 10 % 256, 255, c, 255 - c))
        out.append('        </Device>')
    out += ['    </ByDevice>', '</AlarmEnable>', '']
    write("corpus_alarmdocs/real-size-enable.xml", "\n".join(out))

    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<AlarmLink>']
    for d in range(1001, 1005):
        for c in range(1, 9):
            out.append('    <AlarmDevice id="D%dC%02d">' % (d, c))
            for a in ALARMS[(d + c) % 3:(d + c) % 3 + 3]:
                out.append('        <%s resumeTask="%d" notice="%d" view="1" popVideo="%d">' % (a, c % 2, d % 2, c % 2))
                for p in range(1 + c % 3):
                    out.append('            <Policy cameraId="D%dC%02d" window="%d" prePoint="%d" stay="%d"/>'
                               % (d, 1 + (c + p) % 8, p, 1 + p, 15 + 5 * p))
                out.append('        </%s>' % a)
            out.append('    </AlarmDevice>')
    out += ['</AlarmLink>', '']
    write("corpus_alarmdocs/real-size-link.xml", "\n".join(out))

    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<AlarmScheme>', '    <AlarmPeriod>']
    for p in range(24):
        out.append('        <Period begintime="%02d:00" endtime="%02d:00" schemeId="%d"/>' % (p, (p + 1) % 24, 2 + p % 12))
    out += ['    </AlarmPeriod>', '    <Schemes idCreator="14">']
    out += ['        <Scheme id="%d" name="Scheme %d"/>' % (s, s) for s in range(2, 14)]
    out += ['    </Schemes>', '</AlarmScheme>', '']
    write("corpus_alarmdocs/real-size-scheme.xml", "\n".join(out))

    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<CruiseConfig>']
    for c in range(8):
        out.append('    <Cruise id="%d" name="%d" pointId="%d">' % (c, c + 1, c % 4))
        for p in range(1, 33):
            out.append('        <PrePoint id="%d" code="%d" stay="%d"/>' % (p, (c * 7 + p) % 255 + 1, 5 + p % 30))
        out.append('    </Cruise>')
    out += ['</CruiseConfig>', '']
    write("corpus_alarmdocs/real-size-cruise.xml", "\n".join(out))


def emap_seed():
    out = ['<?xml version="1.0" encoding="GB18030"?>', '<EMap>', '  <Images imgRoot="http://127.0.0.1:8090/maps/">']
    out += ['    <IMG id="M%d" name="%s" image="map%d.png"/>' % (m, "地图 %d" % m if m % 3 == 0 else "Map %d" % m, m)
            for m in range(1, 41)]
    out += ['  </Images>', '  <Maps>']

    def map_element(m, depth, indent):
        lines = ['%s<Map id="M%d"%s>' % (indent, m, ' linkPos="%d:%d"' % (m * 17 % 800, m * 29 % 600) if depth else "")]
        for k in range(12):
            kind = ["Camera", "AlarmDev", "Device"][k % 3]
            ident = {"Camera": "D%dC%02d", "AlarmDev": "D%dA%d", "Device": "D%d%.0s"}[kind]
            ident = ident % (1001 + (m + k) % 96, 1 + k % 8) if kind != "Device" else "D%d" % (1001 + (m + k) % 96)
            lines.append('%s  <%s id="%s" pos="%d:%d"/>' % (indent, kind, ident, (k * 53) % 1000, (k * 31) % 700))
        if depth < 2:
            for child in range(2):
                sub = (m * 2 + child) % 40 + 1
                lines += map_element(sub, depth + 1, indent + "  ")
        lines.append('%s</Map>' % indent)
        return lines

    for m in range(1, 5):
        out += map_element(m, 0, "    ")
    out += ['  </Maps>', '</EMap>', '']
    write("corpus_emap/real-size-maps.xml", "\n".join(out).encode("gb18030"))


# ---- settings and replies --------------------------------------------------------------------
def settings_seeds():
    groups = []
    for g in range(1, 25):
        groups.append("[Group%d]" % g)
        for k in range(1, 31):
            value = ["%d" % (g * k), "true", "false", "D%dC%02d" % (1000 + g, k % 8 + 1),
                     "@ByteArray(\\x1\\x2\\0)", "\"quoted, with comma\"", "1920*1080", "路径/文件 %d" % k][k % 8]
            groups.append("Key%d=%s" % (k, value))
        groups.append("")
    write("corpus_ini/real-size.ini", "\n".join(groups))

    times = [1765497600 + 37 * i for i in range(1500)]
    reply = {"QueryAlarmInfo": {"Times": times, "DeviceId": "D1001", "Channel": 2, "AlarmType": 3}}
    write("corpus_alarmreply/real-size-reply.json", compact(reply))


def main():
    decoder_seeds()
    http_seed()
    organisation_seeds()
    tour_seed()
    monitor_scheme_seed()
    preview_seed()
    decoder_documents_seeds()
    alarm_seeds()
    emap_seed()
    settings_seeds()


if __name__ == "__main__":
    main()
