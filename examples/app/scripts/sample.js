// Runs for the board. The provider answers each note with "SampleNoted",
// raised from whichever thread it ran on.
var board = this;
RenderEngine.registerEventHandler(this, function(what, count) {
    board.counter.text = what + " tapped, " + count + " taps so far";
}, "SampleNoted");
