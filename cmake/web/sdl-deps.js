// What SDL's emscripten back end calls in JavaScript. Emscripten's own SDL port declares these;
// SDL built from Debian's source needs them named here (cmake/web/WebTarget.cmake).
mergeInto(LibraryManager.library, {
  drivesim_sdl_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  drivesim_sdl_deps: function () {},
});
