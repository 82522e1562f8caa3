// Runs in the page before the game starts: mounts the persistent folder on the browser's
// IndexedDB and fills it from there, so the game opens the profile saved by an earlier visit.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  FS.mkdir('/lodestone');
  FS.mount(IDBFS, {}, '/lodestone');
  addRunDependency('lodestone-persistent');
  FS.syncfs(true, function (err) {
    if (err) console.error('lodestone: cannot read the saved files: ' + err);
    removeRunDependency('lodestone-persistent');
  });
});

// Writes the persistent folder back; one sync at a time, a request made meanwhile runs after it.
(function () {
  var running = false, again = false;
  Module['lodestoneSyncs'] = 0;
  Module['lodestoneSync'] = function () {
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.error('lodestone: cannot save the files: ' + err);
      else Module['lodestoneSyncs'] += 1;
      if (again) { again = false; Module['lodestoneSync'](); }
    });
  };
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') Module['lodestoneSync']();
    });
    addEventListener('pagehide', function () { Module['lodestoneSync'](); });
  }
})();
