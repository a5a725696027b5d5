#include "shell/bridge/scripts.h"

#include <algorithm>
#include <map>
#include <optional>

#include "shell/bridge/operations.h"
#include "shell/common/message.h"

namespace velkaris::shell::bridge {
namespace {

constexpr std::string_view kCoreScript = R"JS((() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__VELKARIS__")) return;
  const transport = (@TRANSPORT@);
  const pending = new Map();
  const listeners = new Map();
  let nextId = 1;

  const receiveOne = (message) => {
    if (message === null || typeof message !== "object") return;
    if (typeof message.event === "string") {
      const handler = listeners.get(message.listener);
      if (handler) {
        try {
          handler({ event: message.event, id: message.listener, payload: message.payload });
        } catch (e) {
          console.error(e);
        }
      }
      return;
    }
    const call = pending.get(message.id);
    if (!call) return;
    pending.delete(message.id);
    if (message.ok) call.resolve(message.value);
    else call.reject(message.error);
  };
  const receive = (text) => {
    let message;
    try {
      message = JSON.parse(text);
    } catch (_) {
      return;
    }
    // Answers and events that the host sent together come as their array, in order.
    if (Array.isArray(message)) message.forEach(receiveOne);
    else receiveOne(message);
  };

  const toBase64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  };

  // The first call made while the page's script runs goes out at once; calls made after it
  // before that script ends (at the next microtask) go out together then, as one batch (or a
  // few, within these bounds). A lone call, or each call of a sequence that awaits every
  // answer, is sent as soon as it is made; a page that starts many at once pays one delivery,
  // not one each.
  const BATCH_CALLS = @BATCH_CALLS@;
  const BATCH_TEXT = 1048576;
  // Called without a `this`, so that it stays this document's own even when a page keeps the
  // function after its frame has moved on to another origin's document.
  const atScriptEnd = queueMicrotask;
  let collecting = false;
  let queued = [];
  let queuedText = 0;
  // A transport answers a call it could not make with the reason, at once. A document that
  // is no longer shown may never reach the end of its script again: after a refusal the next
  // call goes at once too, and is answered at once.
  const transmit = (text, ids) => {
    let refused;
    try {
      refused = transport.send(text);
    } catch (e) {
      refused = String(e);
    }
    if (!refused) return;
    collecting = false;
    for (const id of ids) {
      const call = pending.get(id);
      if (!call) continue;
      pending.delete(id);
      call.reject(String(refused));
    }
  };
  const flush = () => {
    const batch = queued;
    queued = [];
    queuedText = 0;
    if (batch.length === 1) transmit(batch[0].text, [batch[0].id]);
    else if (batch.length > 1)
      transmit("[" + batch.map((c) => c.text).join(",") + "]", batch.map((c) => c.id));
  };
  const endCollecting = () => {
    collecting = false;
    flush();
  };
  const send = (id, text) => {
    if (!collecting) {
      try {
        atScriptEnd(endCollecting);
        collecting = true;
      } catch (_) {
        // No end of script to wait for: every call goes alone.
      }
      transmit(text, [id]);
      return;
    }
    if (queued.length >= BATCH_CALLS || queuedText + text.length > BATCH_TEXT) flush();
    if (text.length > BATCH_TEXT) {
      transmit(text, [id]);
      return;
    }
    queued.push({ id, text });
    queuedText += text.length + 1;
  };

  const invoke = (cmd, args = {}) =>
    new Promise((resolve, reject) => {
      if (!transport) {
        reject("the host bridge is not available in this page");
        return;
      }
      const id = nextId++;
      const message = { id, cmd: String(cmd) };
      if (args instanceof ArrayBuffer) message.bytes = toBase64(new Uint8Array(args));
      else if (ArrayBuffer.isView(args))
        message.bytes = toBase64(new Uint8Array(args.buffer, args.byteOffset, args.byteLength));
      else message.args = args;
      let text;
      try {
        text = JSON.stringify(message);
      } catch (e) {
        reject(String(e));
        return;
      }
      pending.set(id, { resolve, reject });
      send(id, text);
    });
  if (transport) transport.receive(receive);

  const wrap = (family, operations) => {
    const object = {};
    for (const [method, name] of operations) object[method] = (args) => invoke(name, args);
    return object;
  };
  const api = { core: Object.freeze({ invoke }) };
  for (const [family, operations] of @FAMILIES@) api[family] = wrap(family, operations);
  if (api.event) {
    api.event.listen = async (event, handler) => {
      const id = await invoke("event|listen", { event });
      listeners.set(id, handler);
      return () => {
        listeners.delete(id);
        return invoke("event|unlisten", { event, id });
      };
    };
    api.event.once = async (event, handler) => {
      const unlisten = await api.event.listen(event, (e) => {
        unlisten();
        handler(e);
      });
      return unlisten;
    };
    api.event.emit = (event, payload) => invoke("event|emit", { event, payload });
    api.event.emitTo = (target, event, payload) =>
      invoke("event|emit_to", { target, event, payload });
  }
  if (api.notification) {
    // A listener of what becomes of the page's notifications; `handler` gets
    // { event, id, payload } as every listener does.
    api.notification.registerListener = async (args, handler) => {
      const id = await invoke("notification|register_listener", args);
      if (typeof handler === "function") listeners.set(id, handler);
      return id;
    };
    // Shorthands: `handler` gets the payload; the promise resolves to a function that stops
    // the handler.
    const on = (event) => async (handler) => {
      const id = await api.notification.registerListener({ event }, (e) => handler(e.payload));
      return () => {
        listeners.delete(id);
      };
    };
    api.notification.onAction = on("actionPerformed");
    api.notification.onClose = on("closed");
  }
  for (const key of Object.keys(api)) Object.freeze(api[key]);
  Object.defineProperty(window, "__VELKARIS__", {
    value: Object.freeze(api),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

constexpr std::string_view kNotificationScript = R"JS((() => {
  "use strict";
  const bridge = window.__VELKARIS__;
  const invoke = bridge.core.invoke;
  // Shown notifications by id, until they close: a click on one is its "click" event, its end
  // its "close" event.
  const shown = new Map();
  let listening = null;
  const listen = () => {
    if (listening) return;
    const fire = (notification, type) => {
      const event = new Event(type);
      notification.dispatchEvent(event);
      const handler = notification["on" + type];
      if (typeof handler === "function") handler.call(notification, event);
    };
    listening = Promise.all([
      bridge.notification.onAction((payload) => {
        const notification = shown.get(payload.notification.id);
        if (notification && payload.actionId === "default") fire(notification, "click");
      }),
      bridge.notification.onClose((payload) => {
        const notification = shown.get(payload.notification.id);
        if (!notification) return;
        shown.delete(payload.notification.id);
        fire(notification, "close");
      }),
    ]).catch(() => {});
  };
  class Notification extends EventTarget {
    constructor(title, options = {}) {
      super();
      this.title = String(title);
      this.body = options.body === undefined ? "" : String(options.body);
      this.icon = options.icon === undefined ? "" : String(options.icon);
      this.tag = options.tag === undefined ? "" : String(options.tag);
      this.data = options.data === undefined ? null : options.data;
      this.onclick = null;
      this.onshow = null;
      this.onerror = null;
      this.onclose = null;
      const args = { title: this.title, body: this.body };
      if (this.icon) args.icon = this.icon;
      // Before the notification is asked for, so that nothing the player does with it is missed.
      listen();
      invoke("notification|notify", args).then(
        (id) => {
          this._id = id;
          shown.set(id, this);
          const event = new Event("show");
          this.dispatchEvent(event);
          if (typeof this.onshow === "function") this.onshow(event);
        },
        (error) => {
          const event = new Event("error");
          this.dispatchEvent(event);
          if (typeof this.onerror === "function") this.onerror(event);
          console.error(error);
        });
    }
    close() {
      if (this._id === undefined || !shown.delete(this._id)) return;
      invoke("notification|cancel", { notifications: [this._id] }).catch(() => {});
      const event = new Event("close");
      this.dispatchEvent(event);
      if (typeof this.onclose === "function") this.onclose(event);
    }
    static get permission() {
      return "granted";
    }
    static requestPermission(callback) {
      const answer = invoke("notification|request_permission", {}).catch(() => "denied");
      if (typeof callback === "function") answer.then(callback);
      return answer;
    }
  }
  Object.defineProperty(window, "Notification", {
    value: Notification,
    writable: true,
    configurable: true,
  });
})();
)JS";

constexpr std::string_view kDialogScript = R"JS((() => {
  "use strict";
  const invoke = window.__VELKARIS__.core.invoke;
  const text = (value) => (value === undefined ? "" : String(value));
  window.alert = (message) => {
    invoke("dialog|message", { message: text(message) }).catch((e) => console.error(e));
  };
  // The native question answers later: the page gets a promise of the answer.
  window.confirm = (message) => invoke("dialog|confirm", { message: text(message) });
})();
)JS";

constexpr std::string_view kShellScript = R"JS((() => {
  "use strict";
  const invoke = window.__VELKARIS__.core.invoke;
  const schemes = ["http://", "https://", "mailto:", "tel:"];
  document.addEventListener("click", (event) => {
    const start = event.target instanceof Element ? event.target : event.target?.parentElement;
    const link = start ? start.closest("a") : null;
    if (!(link instanceof HTMLAnchorElement) || link.target !== "_blank") return;
    const address = link.href;
    if (!schemes.some((scheme) => address.startsWith(scheme))) return;
    event.preventDefault();
    invoke("shell|open", { path: address }).catch((e) => console.error(e));
  });
})();
)JS";

bool has(const std::vector<Service>& services, Service service) {
  return std::find(services.begin(), services.end(), service) != services.end();
}

// "is_fullscreen" -> "isFullscreen".
std::string camel(std::string_view snake) {
  std::string out;
  bool upper = false;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
    } else {
      out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
      upper = false;
    }
  }
  return out;
}

// Families whose wrappers exist only when their service is registered.
std::optional<Service> service_of(std::string_view family) {
  if (family == "dialog") return Service::kDialog;
  if (family == "notification") return Service::kNotification;
  if (family == "positioner") return Service::kPositioner;
  if (family == "shell") return Service::kShell;
  return std::nullopt;
}

std::string families_literal(const std::vector<Service>& services) {
  std::map<std::string, std::vector<std::string>> families;
  for (const auto& [name, operation] : operation_table()) {
    const std::string_view text = name;
    const std::size_t bar = text.find('|');
    const std::string family(text.substr(0, bar));
    if (auto service = service_of(family); service && !has(services, *service)) continue;
    families[family].push_back("[\"" + camel(text.substr(bar + 1)) + "\",\"" + std::string(text) +
                               "\"]");
  }
  std::string out = "[";
  for (const auto& [family, operations] : families) {
    if (out.size() > 1) out += ',';
    out += "[\"" + family + "\",[";
    for (std::size_t i = 0; i < operations.size(); ++i) {
      if (i) out += ',';
      out += operations[i];
    }
    out += "]]";
  }
  return out + "]";
}

void replace(std::string& text, std::string_view placeholder, std::string_view value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::string core_script(std::string_view transport, const std::vector<Service>& services) {
  std::string script(kCoreScript);
  replace(script, "@TRANSPORT@", transport.empty() ? "null" : transport);
  replace(script, "@FAMILIES@", families_literal(services));
  replace(script, "@BATCH_CALLS@", std::to_string(kMaxBatchCalls));
  return script;
}

std::vector<std::string> service_scripts(const std::vector<Service>& services) {
  std::vector<std::string> scripts;
  // In registration order, as each service adds its own.
  for (Service service : services) {
    switch (service) {
      case Service::kNotification:
        scripts.emplace_back(kNotificationScript);
        break;
      case Service::kDialog:
        scripts.emplace_back(kDialogScript);
        break;
      case Service::kShell:
        scripts.emplace_back(kShellScript);
        break;
      case Service::kPositioner:
        break;
    }
  }
  return scripts;
}

std::vector<std::string> page_scripts(std::string_view transport,
                                      const std::vector<Service>& services) {
  std::vector<std::string> scripts{core_script(transport, services)};
  for (std::string& script : service_scripts(services)) scripts.push_back(std::move(script));
  return scripts;
}

}  // namespace velkaris::shell::bridge
