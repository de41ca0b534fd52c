// The bridge object: the page's way to call the program's commands and receive its events.
// Calls travel over the `marn` script message handler; every answer is a JSON envelope.
(function () {
  var handler = window.webkit?.messageHandlers?.marn;
  if (!handler || window.__MARN__) return;

  var callbacks = new Map();
  var nextId = 1;

  function transformCallback(fn, once) {
    var id = nextId++;
    callbacks.set(id, { fn: fn, once: !!once });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  function runCallback(id, data) {
    var entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(data);
  }

  function invoke(cmd, args) {
    return handler.postMessage(JSON.stringify({ cmd: cmd, args: args || {} })).then(function (text) {
      var answer = JSON.parse(text);
      if (answer.ok) return answer.value;
      throw answer.error;
    });
  }

  // Called by the program with the listeners of one event: [[listenerId, callbackId], …].
  function deliver(event, targets, payload) {
    for (var i = 0; i < targets.length; i++) {
      try {
        runCallback(targets[i][1], { event: event, id: targets[i][0], payload: payload });
      } catch (e) {
        setTimeout(function () {
          throw e;
        });
      }
    }
  }

  Object.defineProperty(window, '__MARN__', {
    value: Object.freeze({
      invoke: invoke,
      transformCallback: transformCallback,
      unregisterCallback: unregisterCallback,
      deliver: deliver,
    }),
  });
})();
