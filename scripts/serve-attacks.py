#!/usr/bin/env python3
# The attacks and heavy uses the live preview is measured against: starts
# `MOTES serve SCENE` on a loopback port, runs one attack (every loop is
# bounded in count and time, every socket goes to 127.0.0.1), prints what
# the server answered, how long it took and its memory (VmRSS, VmHWM), and
# stops the server.
#
#   serve-attacks.py MOTES SCENE deep [DEPTH]         a field value nested DEPTH arrays deep
#   serve-attacks.py MOTES SCENE chunked              a 1 GiB chunked POST
#   serve-attacks.py MOTES SCENE idle [N]             /api/scene with N idle sockets open
#   serve-attacks.py MOTES SCENE slow [N]             /api/scene while N clients drip headers
#   serve-attacks.py MOTES SCENE render FRAME         /api/scene while FRAME renders
#   serve-attacks.py MOTES SCENE undo OBJECT [N]      N edits of OBJECT (speed, gravity in turn)
#   serve-attacks.py MOTES SCENE scrub N LAST         N frames asked at random in 0..LAST
#   serve-attacks.py MOTES SCENE edit-far FRAME OBJECT KEY   edits while FRAME is shown
import os, socket, subprocess, sys, time, json, threading, http.client

def start(motes, scene, port):
    p = subprocess.Popen([motes, "serve", scene, "--port", str(port)], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close(); return p
        except OSError: time.sleep(0.05)
    raise SystemExit("no server")

def hwm(p):
    for line in open(f"/proc/{p.pid}/status"):
        if line.startswith("VmHWM"): return int(line.split()[1]) // 1024
def rss(p):
    for line in open(f"/proc/{p.pid}/status"):
        if line.startswith("VmRSS"): return int(line.split()[1]) // 1024

def req(port, method, path, body=None, timeout=120):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    h = {"Host": f"127.0.0.1:{port}"}
    if body is not None: h["Content-Type"] = "application/json"
    t = time.time(); c.request(method, path, body=body, headers=h); r = c.getresponse(); data = r.read()
    return r.status, time.time() - t, data

motes, scene, attack = sys.argv[1], sys.argv[2], sys.argv[3]
port = 18900 + os.getpid() % 500
p = start(motes, scene, port)
try:
    if attack == "deep":
        depth = int(sys.argv[4]) if len(sys.argv) > 4 else 70000
        body = "{\"object\":\"water\",\"key\":\"gravity\",\"value\":" + "[" * depth + "1" + "]" * depth + "}"
        try: print("deep field:", req(port, "POST", "/api/field", body)[0])
        except Exception as e: print("deep field: no answer", type(e).__name__)
        time.sleep(0.3); print("alive:", p.poll() is None)
    elif attack == "chunked":
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(f"POST /api/field HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n".encode())
        chunk = b"100000\r\n" + b" " * (1 << 20) + b"\r\n"; sent = 0; t = time.time()
        try:
            while sent < (1 << 30): s.sendall(chunk); sent += 1 << 20
        except OSError as e: pass
        s.settimeout(60)
        try: ans = s.recv(100).split(b"\r\n")[0]
        except Exception as e: ans = repr(e)
        print(f"chunked 1 GiB: sent {sent >> 20} MiB in {time.time()-t:.1f} s, answer {ans!r}, peak {hwm(p)} MiB")
    elif attack == "idle":
        socks = [socket.create_connection(("127.0.0.1", port)) for _ in range(int(sys.argv[4]) if len(sys.argv) > 4 else 200)]
        time.sleep(0.2)
        try: st, dt, _ = req(port, "GET", "/api/scene", timeout=120); print(f"idle {len(socks)}: /api/scene {st} in {dt:.2f} s")
        except Exception as e: print("idle: failed", e)
    elif attack == "slow":
        n = int(sys.argv[4]) if len(sys.argv) > 4 else 14
        stop = time.time() + 20
        def drip():
            try:
                s = socket.create_connection(("127.0.0.1", port)); s.sendall(b"GET /api/scene HTTP/1.1\r\n")
                while time.time() < stop: s.sendall(b"X"); time.sleep(1)
            except OSError: pass
        ts = [threading.Thread(target=drip) for _ in range(n)]; [t.start() for t in ts]; time.sleep(1)
        try: st, dt, _ = req(port, "GET", "/api/scene", timeout=60); print(f"slow {n}: /api/scene {st} in {dt:.2f} s")
        except Exception as e: print("slow: failed", e)
        [t.join() for t in ts]
    elif attack == "render":
        # a cheap request while a far frame renders
        frame = sys.argv[4]
        out = {}
        th = threading.Thread(target=lambda: out.setdefault("f", req(port, "GET", f"/api/frame?n={frame}", timeout=300)))
        th.start(); time.sleep(0.3)
        st, dt, _ = req(port, "GET", "/api/scene"); print(f"/api/scene during frame {frame}: {st} in {dt:.2f} s")
        th.join(); print(f"frame {frame}: {out['f'][0]} in {out['f'][1]:.2f} s")
    elif attack == "undo":
        # 1000 edits alternating two keys of one object (so none merge)
        obj = sys.argv[4]; n = int(sys.argv[5]) if len(sys.argv) > 5 else 1000; t = time.time()
        for i in range(n):
            key = "speed" if i % 2 == 0 else "gravity"
            st, _, data = req(port, "POST", "/api/field", json.dumps({"object": obj, "key": key, "value": 10 + i % 50}))
            if st != 200: print("edit", i, st, data[:200]); break
        print(f"{n} edits in {time.time()-t:.1f} s: rss {rss(p)} MiB, peak {hwm(p)} MiB")
    elif attack == "scrub":
        # memory sampled after the first frame and every tenth of the way
        n = int(sys.argv[4]); last = int(sys.argv[5]); import random; random.seed(1); t = time.time()
        req(port, "GET", "/api/frame?n=0"); print(f"after frame 0: rss {rss(p)} MiB, peak {hwm(p)} MiB", flush=True)
        for i in range(n):
            req(port, "GET", f"/api/frame?n={random.randint(0, last)}", timeout=600)
            if (i + 1) % max(1, n // 10) == 0:
                print(f"{i + 1} scrubs in {time.time()-t:.1f} s: rss {rss(p)} MiB, peak {hwm(p)} MiB", flush=True)
    elif attack == "edit-far":
        frame = sys.argv[4]; obj = sys.argv[5]; key = sys.argv[6]
        req(port, "GET", f"/api/frame?n={frame}")
        for v in (1, 2, 3):
            st, dt1, _ = req(port, "POST", "/api/field", json.dumps({"object": obj, "key": key, "value": v}))
            st2, dt2, _ = req(port, "GET", f"/api/frame?n={frame}")
            print(f"edit {st} {dt1:.2f} s, frame {frame} after the edit {st2} in {dt2:.2f} s")
finally:
    print("alive at end:", p.poll() is None); p.kill(); p.wait()
