// The program under Node.js sees the environment it was started with (NO87 among it), as a native
// program does.
Module["preRun"] = [function () {
  Object.assign(ENV, process.env);
}];
