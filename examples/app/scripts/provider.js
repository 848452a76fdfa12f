// Runs for the provider panel. The provider answers each note with
// "SampleNoted", raised from whichever thread it ran on.
var board = this;
RenderEngine.registerEventHandler(this, function(what, count) {
    board.counter.text = what + ": " + count + (count == 1 ? " tap" : " taps");
}, "SampleNoted");
