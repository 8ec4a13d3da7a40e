// Runs before the program: asks for MIDI access with system-exclusive messages as the page starts
// (the window builds its port list from the answer), and, once the program has made the window,
// forwards the controls' events to it.
Module['preRun'] = (Module['preRun'] || []).concat([function() {
  addRunDependency('midi-access');
  const answered = function(midi) {
    Module['webMidi'] = midi;
    removeRunDependency('midi-access');
  };
  if (!window.isSecureContext)
    answered({failure: 'insecure'});
  else if (!navigator.requestMIDIAccess)
    answered({failure: 'unsupported'});
  else
    navigator.requestMIDIAccess({sysex: true}).then(
        function(access) { answered({access: access}); },
        function() { answered({failure: 'refused'}); });
}]);

Module['pageStarted'] = function() {
  const byId = function(id) { return document.getElementById(id); };

  const ports = byId('MIDIOutCombo');
  ports.addEventListener('mousedown', function() { Module['_web_port_drop_down'](); });
  ports.addEventListener('change', function() { Module['_web_port_change'](); });

  // The slider moves by one position for each of these keys too; Right, Down and Page Down
  // towards the end (the browser's own steps for Up, Down and the page keys differ).
  const slider = byId('SRBar');
  slider.addEventListener('input', function() { Module['_web_slider_change'](); });
  slider.addEventListener('keydown', function(event) {
    const step = {ArrowDown: 1, PageDown: 1, ArrowUp: -1, PageUp: -1}[event.key];
    if (step === undefined)
      return;
    event.preventDefault();
    slider.value = String(Number(slider.value) + step);
    Module['_web_slider_change']();
  });

  // Any mouse button sends, as it goes down; the button never takes the focus.
  const send = byId('SendBtn');
  send.addEventListener('mousedown', function(event) {
    event.preventDefault();
    Module['_web_send_mouse_down'](event.button, event.offsetX | 0, event.offsetY | 0);
  });
  send.addEventListener('contextmenu', function(event) { event.preventDefault(); });

  // The timing text's decimal symbol follows the browser's language.
  window.addEventListener('languagechange', function() { Module['_web_language_change'](); });

  // Browsers give no reliable close: the settings are kept each time the page is hidden or left.
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden')
      Module['_web_page_hidden']();
  });
  window.addEventListener('pagehide', function() { Module['_web_page_hidden'](); });

  const chooser = byId('open-file');
  byId('open-settings').addEventListener('click', function() { chooser.click(); });
  chooser.addEventListener('change', function() {
    const file = chooser.files[0];
    if (!file)
      return;
    file.arrayBuffer().then(function(buffer) {
      const bytes = new Uint8Array(buffer);
      const at = Module['_malloc'](Math.max(1, bytes.length));
      HEAPU8.set(bytes, at);
      Module['_web_open_settings'](at, bytes.length);
      Module['_free'](at);
      chooser.value = '';
    });
  });
  byId('save-settings').addEventListener('click', function() { Module['_web_save_settings'](); });
  document.body.dataset.started = 'true';
};
