// Reads a PGN file with chess.js, an independent reader, and prints every game's tags,
// moves (SAN) and final position as JSON: the test compares them with what hollmar wrote.
//   node chessjs_read.cjs <chess.js folder> <file.pgn>
const fs = require('fs');
const { Chess } = require(process.argv[2]);
const text = fs.readFileSync(process.argv[3], 'utf8');
// A game ends with its blank line; the next begins with a tag.
const games = text.split(/\n\n(?=\[)/).map((g) => g.trim()).filter((g) => g.length > 0);
const out = games.map((pgn) => {
  const chess = new Chess();
  chess.loadPgn(pgn, { strict: true });
  return {
    headers: chess.getHeaders ? chess.getHeaders() : chess.header(),
    moves: chess.history(),
    fen: chess.fen(),
  };
});
process.stdout.write(JSON.stringify(out));
