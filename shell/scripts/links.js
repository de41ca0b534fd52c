// Links meant for a new window (target _blank, or Ctrl/Shift-click) open in the system browser.
(function () {
  var external = { 'http:': 1, 'https:': 1, 'mailto:': 1, 'tel:': 1 };

  function anchorOf(event) {
    var path = event.composedPath ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var el = path[i];
      if (el?.tagName && el.tagName.toUpperCase() === 'A') return el;
    }
    return null;
  }

  document.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var a = anchorOf(event);
    if (!a?.getAttribute('href')) return;
    var base = document.querySelector('base');
    var target = a.target || base?.target || '';
    if (target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    var url = new URL(a.href, document.baseURI);
    if (!external[url.protocol] || !window.__MARN__) return;
    event.preventDefault();
    window.__MARN__.invoke('plugin:opener|open_url', { url: url.href }).catch(function () {});
  });
})();
