// Runs in the page before the game starts: keeps the persistent folder in the browser's
// IndexedDB, resumes sound on the player's gestures, and bridges the hidden text input.
Module['preRun'] = Module['preRun'] || [];

// --- the persistent folder ---
// Filled from IndexedDB before the game opens the profile; every change written back within a
// second (at once when the page is hidden), one sync at a time.
(function () {
  var folder = '/lodestone';
  var minGapMs = 250;  // coalesces a burst of writes; well inside the one-second promise
  var dirty = false, running = false, timer = null, lastStart = -1e9, retried = false;
  Module['lodestoneSyncs'] = 0;
  Module['lodestoneLastSyncMs'] = 0;

  function start() {
    if (timer) { clearTimeout(timer); timer = null; }
    if (running || !dirty) return;
    dirty = false;
    running = true;
    lastStart = performance.now();
    FS.syncfs(false, function (err) {
      running = false;
      if (err && !retried) {
        // A file deleted while the sync read the store (the profile closing its journal) fails
        // the whole sync; the next one sees the folder as it is now.
        retried = true;
        dirty = true;
      } else {
        if (err) console.error('lodestone: cannot save the files: ' + err);
        else {
          Module['lodestoneSyncs'] += 1;
          Module['lodestoneLastSyncMs'] = performance.now();
        }
        retried = false;
      }
      if (dirty) schedule();
    });
  }
  // Never inside the write itself: the store may be halfway through a statement.
  function schedule() {
    dirty = true;
    if (running || timer) return;
    timer = setTimeout(start, Math.max(0, lastStart + minGapMs - performance.now()));
  }
  function now() {
    dirty = true;
    if (running) return;  // runs again when this one ends
    start();
  }
  Module['lodestoneSync'] = now;
  Module['lodestoneSyncPending'] = function () { return dirty || running || timer !== null; };

  function inFolder(path) {
    return typeof path === 'string' && (path === folder || path.indexOf(folder + '/') === 0);
  }
  function watch(name, pathOf) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      if (inFolder(pathOf.apply(null, arguments))) schedule();
      return result;
    };
  }

  Module['preRun'].push(function () {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    watch('write', function (stream) { return stream && stream.path; });
    watch('truncate', function (path) { return typeof path === 'string' ? path : path && FS.getPath(path); });
    watch('unlink', function (path) { return path; });
    watch('rename', function (from, to) { return inFolder(from) ? from : to; });
    addRunDependency('lodestone-persistent');
    FS.syncfs(true, function (err) {
      if (err) console.error('lodestone: cannot read the saved files: ' + err);
      removeRunDependency('lodestone-persistent');
    });
  });
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden' && Module['lodestoneSyncPending']()) now();
    });
    addEventListener('pagehide', function () { if (Module['lodestoneSyncPending']()) now(); });
  }
})();

// The page's tests read the profile: lodestonePreference("RankPoints", true).
Module['lodestonePreference'] = function (key, asInt) {
  return UTF8ToString(Module['_lodestone_preference'](allocateUTF8(key), asInt ? 1 : 0));
};

// --- sound ---
// Browsers start an AudioContext suspended until a real gesture: a tap's end, a click or a key.
// (touchstart is not one.) A page coming back from the background may find it suspended again.
(function () {
  if (typeof document === 'undefined') return;
  function resume() {
    var sdl = Module['SDL2'];
    var ctx = sdl && sdl.audioContext;
    if (ctx && ctx.state !== 'running' && ctx.state !== 'closed') ctx.resume().catch(function () {});
  }
  Module['lodestoneResumeAudio'] = resume;
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (type) {
    addEventListener(type, resume, { capture: true, passive: true });
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'visible') resume();
  });
})();

// --- the hidden text input ---
// While the game edits a text field, a real (visually hidden) input holds the focus, so a phone
// raises its keyboard. Its changes reach the game as ordered edits: text, '\b' (Backspace), '\r'.
(function () {
  if (typeof document === 'undefined') return;
  var input = null, mirrored = '', edits = '', editing = false;

  function element() {
    if (input) return input;
    input = document.getElementById('text-entry');
    if (!input) {
      input = document.createElement('input');
      input.id = 'text-entry';
      input.setAttribute('style', 'position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;' +
                         'border:0;padding:0;font-size:16px');
      document.body.appendChild(input);
    }
    input.setAttribute('autocomplete', 'off');
    input.setAttribute('autocorrect', 'off');
    input.setAttribute('spellcheck', 'false');
    input.setAttribute('enterkeyhint', 'done');
    input.addEventListener('input', function () {
      // The change as Backspaces back to the common start, then the new text: this covers typing,
      // deleting, a keyboard's word suggestions and pasting alike.
      var now = input.value, i = 0;
      while (i < mirrored.length && i < now.length && mirrored.charCodeAt(i) === now.charCodeAt(i)) i++;
      for (var n = mirrored.length - i; n > 0; n--) edits += '\b';
      edits += now.substring(i);
      mirrored = now;
    });
    // The game reads keys from the window; typing here must reach it only once, through the input.
    input.addEventListener('keydown', function (e) {
      e.stopPropagation();
      if (e.key === 'Enter') {
        e.preventDefault();
        edits += '\r';
      }
    });
    input.addEventListener('keyup', function (e) { e.stopPropagation(); });
    input.addEventListener('keypress', function (e) { e.stopPropagation(); });
    // A phone's "done" or a tap outside ends the edit as Return does.
    input.addEventListener('blur', function () { if (editing) edits += '\r'; });
    return input;
  }

  Module['lodestoneTextBegin'] = function (text, selectAll) {
    var el = element();
    editing = true;
    el.value = mirrored = text;
    el.focus({ preventScroll: true });
    if (selectAll) el.select();
    else el.setSelectionRange(text.length, text.length);
  };
  Module['lodestoneTextUpdate'] = function (text) {
    var el = element();
    if (el.value !== text) el.value = mirrored = text;
  };
  Module['lodestoneTextEnd'] = function () {
    editing = false;
    if (input && document.activeElement === input) input.blur();
  };
  Module['lodestoneTextTake'] = function () {
    var e = edits;
    edits = '';
    return e;
  };
})();
