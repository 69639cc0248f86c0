// The type of each kind of file of the site, by its name's extension: the type the worker keeps
// each file with, whatever a server labels it, and the type the check wants a server to send.

export const FILE_TYPES = {
  '.css': 'text/css',
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
};

// The type of a file by its name or address, or undefined for a kind the site has none of.
export const typeOfName = (name) => {
  const extension = /\.[a-z]+$/.exec(name);
  return extension ? FILE_TYPES[extension[0]] : undefined;
};
