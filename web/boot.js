// Fixes theme and language before the first paint, so the page never flashes the wrong look.
(function () {
  try {
    var params = new URLSearchParams(location.search);
    var theme = params.get('theme');
    var lang = params.get('lang');
    if (theme === 'light' || theme === 'dark' || theme === 'system') localStorage.setItem('marn.theme', theme);
    if (lang === 'de' || lang === 'en') localStorage.setItem('marn.lang', lang);

    var root = document.documentElement;
    var stored = localStorage.getItem('marn.theme') || 'system';
    var dark = stored === 'dark' || (stored === 'system' && matchMedia('(prefers-color-scheme: dark)').matches);
    root.setAttribute('data-theme', dark ? 'dark' : 'light');

    var storedLang = localStorage.getItem('marn.lang');
    if (storedLang) root.setAttribute('lang', storedLang);
  } catch (e) {
    // Storage or media queries unavailable: keep the page's defaults.
  }
})();
