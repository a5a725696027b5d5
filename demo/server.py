#!/usr/bin/env python3
"""The bundled demo game site: a login page, a game page, and the pages the tray opens.

Usage: server.py PORT

Serves on 127.0.0.1 only. Pages report what they observe (context-menu suppression, cookies,
local storage) with POST /report; GET /reports returns every report and the request counts,
which the end-to-end tests read. With VLKS_SITE_EXTRA_PAGES naming a folder, its *.html files
are served too, under /vlks/t/<name> (the end-to-end suite's own pages); "?delay=<seconds>"
holds such a page back that long, as a slow server would. With VLKS_SITE_TLS_PORT and
VLKS_SITE_TLS_CERT (a PEM file with the certificate and its key), the same pages are also served
over TLS on that port; the connections it accepts are counted ("tls_connections"), and the
requests that reach it under "tls:<path>".
"""
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

PAGE_HEAD = """<!doctype html>
<html lang="zh"><head><meta charset="utf-8"><title>{title}</title>
<style>
 html,body{{margin:0;height:100%;background:#1d1f24;color:#e8e6e3;font-family:sans-serif}}
 main{{display:flex;flex-direction:column;align-items:center;justify-content:center;height:100%;gap:14px}}
 button{{font-size:18px;padding:10px 36px;border:0;border-radius:6px;background:#c8922a;color:#1d1f24}}
 .hint{{color:#9aa0a6;font-size:13px}}
</style></head><body>
"""

# Reports what a player would notice about the page, once it has settled.
OBSERVE = """<script>
// The colour scheme the page had while it was still being parsed, not only once loaded.
const vlksDarkWhileParsing = matchMedia("(prefers-color-scheme: dark)").matches;
function vlksReport(extra) {
  const event = new MouseEvent('contextmenu', {bubbles: true, cancelable: true});
  document.body.dispatchEvent(event);
  const report = Object.assign({
    page: location.pathname, href: location.href,
    contextmenu_prevented: event.defaultPrevented,
    cookie: document.cookie, local_storage: localStorage.getItem('vlks_saved'),
    inner_width: window.innerWidth, device_pixel_ratio: window.devicePixelRatio,
    dark_while_parsing: vlksDarkWhileParsing,
  }, window.vlksExtra || {}, extra || {});
  // How long ago the load event ended, so that a benchmark can tell when it happened.
  const navigation = performance.getEntriesByType('navigation')[0];
  if (navigation && navigation.loadEventEnd > 0) {
    report.load_age_ms = performance.now() - navigation.loadEventEnd;
  }
  return fetch('/report', {method: 'POST', body: JSON.stringify(report)});
}
window.addEventListener('load', () => setTimeout(vlksReport, 600));
</script>
"""

LOGIN = PAGE_HEAD.format(title="登录 - Velkaris") + """
<div style="position:fixed;top:18%;width:100%;text-align:center">
<h2>Velkaris</h2><div class="hint">演示服务器 · 双线12服</div></div>
<!-- Centred in the window so that a test can click it without knowing the layout. -->
<button id="login" style="position:fixed;left:50%;top:50%;transform:translate(-50%,-50%)"
 onclick="location.href='/vlks/game.php?is_client=1&domain=s12'">登录游戏</button>
<div class="hint" style="position:fixed;bottom:18%;width:100%;text-align:center">右键菜单在登录页已关闭</div>
<script>
// What the profile kept from an earlier run, before this page stores anything.
const vlksHad = {had_cookie: document.cookie.includes('vlks_player='),
                 had_local_storage: localStorage.getItem('vlks_saved') === 'remembered'};
if (!vlksHad.had_local_storage) localStorage.setItem('vlks_saved', 'remembered');
if (!vlksHad.had_cookie) document.cookie = 'vlks_player=demo; max-age=31536000; path=/';
window.vlksExtra = vlksHad;
// The end-to-end tests may send the client on to another page of the site.
fetch('/scenario').then((r) => r.json()).then((s) => { if (s.next) location.href = s.next; });
</script>
""" + OBSERVE + "</body></html>"

GAME = PAGE_HEAD.format(title="Velkaris 游戏") + """<main>
<h2 id="server">双线12服</h2>
<canvas id="stage" width="420" height="120"></canvas>
<div class="hint">F11 全屏 · Esc 退出全屏 · Alt+A 老板键 · Ctrl+R 刷新</div>
<button id="sound">播放声音</button>
<div class="hint" id="loads"></div>
</main>
<script>
const stage = document.getElementById('stage').getContext('2d');
let frame = 0;
(function draw() {
  frame++;
  stage.fillStyle = '#1d1f24'; stage.fillRect(0, 0, 420, 120);
  stage.fillStyle = '#c8922a';
  stage.beginPath(); stage.arc(210 + 160 * Math.sin(frame / 30), 60, 20, 0, 7); stage.fill();
  requestAnimationFrame(draw);
})();
// A steady tone to hear the tray's mute item at work.
let audio;
document.getElementById('sound').onclick = () => {
  if (audio) return;
  audio = new AudioContext();
  const tone = audio.createOscillator();
  tone.frequency.value = 440;
  const gain = audio.createGain();
  gain.gain.value = 0.05;
  tone.connect(gain).connect(audio.destination);
  tone.start();
};
setInterval(() => fetch('/report', {method: 'POST',
  body: JSON.stringify({page: location.pathname, heartbeat: Date.now()})}), 1000);
</script>
""" + OBSERVE + "</body></html>"



# Host bridge probes: what a page (or a frame) of this origin may call. Query: frame=<URL> adds
# an iframe with that page, next=<URL> goes on to that page once the report is sent.
BRIDGE_PROBE = """<script>
async function vlksProbe(cmd, args) {
  try {
    return {ok: true, value: await window.__VELKARIS__.core.invoke(cmd, args || {})};
  } catch (e) {
    return {ok: false, error: String(e)};
  }
}
</script>
"""

BRIDGE = PAGE_HEAD.format(title="bridge") + "<main><h2>bridge</h2></main>" + BRIDGE_PROBE + """
<script>
window.addEventListener('load', async () => {
  const framed = window !== window.top;
  const r = {page: location.pathname, origin: location.origin, framed,
             has_bridge: typeof window.__VELKARIS__ === 'object' && window.__VELKARIS__ !== null,
             transport_hidden: !('__velkarisIpc' in window)};
  if (r.has_bridge) {
    r.title = await vlksProbe('window|title');
    r.set_title = await vlksProbe('window|set_title', {title: 'vlks-bridge ' + location.host});
    r.title_after = await vlksProbe('window|title');
    r.fullscreen = await vlksProbe('window|set_fullscreen', {value: true});
    r.name = await vlksProbe('app|name');
    r.greet = await vlksProbe('greet', {name: '张三'});
    r.nested = await vlksProbe('nope|nothing');
  }
  await fetch('/report', {method: 'POST', body: JSON.stringify(r)});
  const params = new URLSearchParams(location.search);
  if (!framed && params.get('frame')) {
    const frame = document.createElement('iframe');
    frame.src = params.get('frame');
    document.body.appendChild(frame);
  }
  if (!framed && params.get('next')) setTimeout(() => { location.href = params.get('next'); }, 1500);
});
</script></body></html>"""

DIALOGS = PAGE_HEAD.format(title="dialogs") + "<main><h2>dialogs</h2></main>" + BRIDGE_PROBE + """
<script>
window.addEventListener('load', async () => {
  await vlksProbe('window|set_title', {title: 'vlks-dialogs'});
  const alerted = window.alert('vlks alert text');
  const answer = window.confirm('vlks confirm text');
  const r = {page: location.pathname, alert_returned: alerted === undefined,
             confirm_is_promise: answer instanceof Promise};
  try { r.confirm_answer = await answer; } catch (e) { r.confirm_error = String(e); }
  await fetch('/report', {method: 'POST', body: JSON.stringify(r)});
});
</script></body></html>"""

LINKS = PAGE_HEAD.format(title="links") + """
<a id="blank" target="_blank" href="https://example.org/vlks-blank?x=1"
   style="position:fixed;inset:0;display:flex;align-items:center;justify-content:center">
  <span style="font-size:40px">open</span></a>
<script>
document.getElementById('blank').addEventListener('click', (e) => {
  setTimeout(() => fetch('/report', {method: 'POST', body: JSON.stringify(
      {page: location.pathname, href: location.href, prevented: e.defaultPrevented})}), 500);
});
window.addEventListener('load', () => fetch('/report', {method: 'POST',
    body: JSON.stringify({page: location.pathname, loaded: true})}));
</script></body></html>"""


def simple(title):
    return PAGE_HEAD.format(title=title) + f"<main><h2>{title}</h2></main>" + OBSERVE + "</body></html>"


PAGES = {
    "/vlks/client/login.php": LOGIN,
    "/vlks/game.php": GAME,
    "/vlks/": simple("Velkaris 官网"),
    "/service/": simple("Velkaris 客服中心"),
    "/vlks/plain.php": simple("Velkaris"),
    "/vlks/bridge.php": BRIDGE,
    "/vlks/dialogs.php": DIALOGS,
    "/vlks/links.php": LINKS,
}


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.reports = []
        self.requests = {}
        self.scenario = None
        self.tls_connections = 0

    def count(self, path):
        with self.lock:
            self.requests[path] = self.requests.get(path, 0) + 1

    def add(self, report):
        # On the machine's monotonic clock, which the benchmarks' drivers read too.
        if isinstance(report, dict):
            report["received_monotonic"] = time.monotonic()
        with self.lock:
            self.reports.append(report)

    def snapshot(self, since=0):
        with self.lock:
            heartbeats = [r for r in self.reports if "heartbeat" in r]
            return {"reports": [r for r in self.reports if "heartbeat" not in r][since:],
                    "requests": dict(self.requests),
                    "heartbeats": len(heartbeats),
                    "tls_connections": self.tls_connections,
                    "last_heartbeat": heartbeats[-1]["heartbeat"] if heartbeats else None}


STATE = State()

EXTRA_PREFIX = "/vlks/t/"


def extra_page(path):
    folder = os.environ.get("VLKS_SITE_EXTRA_PAGES")
    name = path[len(EXTRA_PREFIX):] if path.startswith(EXTRA_PREFIX) else ""
    # Plain names only: nothing outside the folder is ever served.
    if not folder or not name.endswith(".html") or "/" in name or name.startswith("."):
        return None
    try:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


class Handler(BaseHTTPRequestHandler):
    server_version = "VelkarisDemo/1"

    def log_message(self, fmt, *args):  # quiet: the tests read /reports instead
        pass

    def send(self, status, body, content_type="text/html; charset=utf-8"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        path = urlsplit(self.path).path
        if path == "/reports":
            self.send(200, json.dumps(STATE.snapshot()), "application/json")
            return
        if path == "/scenario":
            # Taken once: the login page goes on to it the first time only.
            with STATE.lock:
                scenario, STATE.scenario = STATE.scenario, None
            self.send(200, json.dumps({"next": scenario}), "application/json")
            return
        page = PAGES.get(path) or extra_page(path)
        if page is None:
            self.send(404, "<!doctype html><title>404</title><p>not found</p>")
            return
        STATE.count(("tls:" if isinstance(self.connection, ssl.SSLSocket) else "") + path)
        if path.startswith(EXTRA_PREFIX):
            query = dict(parse_qsl(urlsplit(self.path).query))
            time.sleep(min(float(query.get("delay", "0") or 0), 10.0))
        self.send(200, page)

    def do_POST(self):
        if urlsplit(self.path).path == "/scenario":
            length = int(self.headers.get("Content-Length", "0"))
            with STATE.lock:
                STATE.scenario = self.rfile.read(length).decode("utf-8") or None
            self.send(204, "")
            return
        if urlsplit(self.path).path != "/report":
            self.send(404, "")
            return
        length = int(self.headers.get("Content-Length", "0"))
        try:
            STATE.add(json.loads(self.rfile.read(length) or b"{}"))
        except ValueError:
            self.send(400, "")
            return
        self.send(204, "")


class TlsServer(ThreadingHTTPServer):
    """Counts each connection before its handshake, which a client that distrusts the
    certificate ends at once."""
    daemon_threads = True

    def __init__(self, address, certificate):
        super().__init__(address, Handler)
        self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.context.load_cert_chain(certificate)

    def get_request(self):
        sock, address = self.socket.accept()
        with STATE.lock:
            STATE.tls_connections += 1
        sock.settimeout(5)
        # A failed handshake raises an OSError, which drops the connection.
        return self.context.wrap_socket(sock, server_side=True), address


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8765
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    tls_port, certificate = os.environ.get("VLKS_SITE_TLS_PORT"), os.environ.get("VLKS_SITE_TLS_CERT")
    if tls_port and certificate:
        tls = TlsServer(("127.0.0.1", int(tls_port)), certificate)
        threading.Thread(target=tls.serve_forever, daemon=True).start()
    print(f"demo site on http://127.0.0.1:{port}/vlks/client/login.php", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
