// Debian's nginx, Apache, lighttpd and Caddy, each started by the tests with a configuration of its
// own in a folder of its own, on free loopback ports, as the current user, never the system's
// services: https with a certificate of a certificate authority the tests make with openssl, for
// the host name school.test, and plain http beside it. Each serves a school's home page at / and
// copies of the site in folders beside it, each folder configured with the snippet for the server
// in platform/web/site/servers/ (the snippet IT is given, its /drill/ changed to the folder's name)
// or as a folder of the server's defaults, with what a school's server may add: a redirect of
// index.html to its folder, a policy header for the whole server, a year's caching of everything.

import {execFileSync, spawn} from 'node:child_process';
import {mkdirSync, readFileSync, writeFileSync} from 'node:fs';
import {connect, createServer} from 'node:net';
import {join} from 'node:path';
import {fileURLToPath} from 'node:url';

const snippets = fileURLToPath(new URL('../../platform/web/site/servers/', import.meta.url));

export const HOST = 'school.test';

// What each folder of the server is: with IT's snippet, and what the school adds.
// moved: index.html redirected (301) to the folder; policy: no snippet, and the school's policy
// header; cached: no snippet, and a year's caching of every file; nosniff and unstyled: no
// snippet, the school's "X-Content-Type-Options: nosniff" for the folder, and one file of it sent
// as text/plain (MISTYPED); fallback: no snippet, and any file it lacks answered 200 with its
// index.html, as a single-page app's fallback does.
export const FOLDERS =
    ['drill', 'moved', 'upload', 'policy', 'cached', 'nosniff', 'unstyled', 'fallback'];
const WITH_SNIPPET = ['drill', 'moved', 'upload'];
export const SCHOOL_POLICY = 'default-src \'self\'';
const YEAR = 'public, max-age=31536000, immutable';
// The file each of those folders sends as text/plain under nosniff, as a regular expression of its
// name that every server's configuration takes as it is: the drill's script, and its style sheet.
export const MISTYPED = {
  nosniff: 'index\\.[0-9a-f]+\\.js',
  unstyled: 'style\\.[0-9a-f]+\\.css',
};
const mistyped = (each) => Object.entries(MISTYPED)
                               .map(([folder, file]) => each(folder, `^/${folder}/${file}$`))
                               .join('\n');

// A certificate authority and the server's certificate it signs, in folder; spki is the base64
// SHA-256 of the server's public key, which chromium is told to trust.
export function makeCertificates(folder) {
  mkdirSync(folder, {recursive: true});
  const at = (name) => join(folder, name);
  const openssl = (...args) => execFileSync('openssl', args, {stdio: ['ignore', 'pipe', 'pipe']});
  const curve = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(
      'req', '-x509', ...curve, '-keyout', at('ca.key'), '-out', at('ca.crt'), '-days', '2',
      '-subj', '/CN=addition-drill tests CA');
  openssl(
      'req', ...curve, '-keyout', at('server.key'), '-out', at('server.csr'), '-subj',
      `/CN=${HOST}`);
  writeFileSync(at('server.ext'), `subjectAltName=DNS:${HOST},IP:127.0.0.1\n`);
  openssl(
      'x509', '-req', '-in', at('server.csr'), '-CA', at('ca.crt'), '-CAkey', at('ca.key'),
      '-CAcreateserial', '-out', at('server.crt'), '-days', '2', '-extfile', at('server.ext'));
  const key = openssl('x509', '-in', at('server.crt'), '-pubkey', '-noout');
  const der = execFileSync('openssl', ['pkey', '-pubin', '-outform', 'der'], {input: key});
  const spki =
      execFileSync('openssl', ['dgst', '-sha256', '-binary'], {input: der}).toString('base64');
  return {ca: at('ca.crt'), cert: at('server.crt'), key: at('server.key'), spki};
}

export const freePort = () => new Promise((resolve, reject) => {
  const probe = createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const {port} = probe.address();
    probe.close(() => resolve(port));
  });
});

// IT's snippet for the server, for a folder of the given name.
const snippet = (server, folder) =>
    readFileSync(join(snippets, `${server}.conf`), 'utf8').replaceAll('/drill/', `/${folder}/`);

// A path in a configuration, quoted, so that a checkout at a path with blanks is one word to the
// server.
const q = (path) => JSON.stringify(path);

// Each server's whole configuration: what Debian's default would hold that matters here
// (its types, compression as Debian turns it on), the folders, and files of its own in dir.
const CONFIGS = {
  nginx: ({dir, root, port, httpPort, tls}) => `
daemon off;
worker_processes 1;
pid ${q(`${dir}/nginx.pid`)};
error_log ${q(`${dir}/error.log`)};
events { worker_connections 512; }
http {
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  access_log ${q(`${dir}/access.log`)};
  client_body_temp_path ${q(`${dir}/client_body`)};
  proxy_temp_path ${q(`${dir}/proxy`)};
  fastcgi_temp_path ${q(`${dir}/fastcgi`)};
  uwsgi_temp_path ${q(`${dir}/uwsgi`)};
  scgi_temp_path ${q(`${dir}/scgi`)};
  gzip on;
  gzip_types text/css text/javascript application/javascript application/wasm;
  server {
    listen 127.0.0.1:${port} ssl http2;
    listen 127.0.0.1:${httpPort};
    server_name ${HOST};
    ssl_certificate ${q(tls.cert)};
    ssl_certificate_key ${q(tls.key)};
    root ${q(root)};
    if ($request_uri ~ "^/moved/index\\.html(\\?|$)") { return 301 /moved/; }
    location /policy/ { add_header Content-Security-Policy "${SCHOOL_POLICY}" always; }
    location /cached/ { add_header Cache-Control "${YEAR}" always; }
${mistyped((folder, path) => `
    location /${folder}/ { add_header X-Content-Type-Options "nosniff" always; }
    location ~ "${path}" {
      types { }
      default_type text/plain;
      add_header X-Content-Type-Options "nosniff" always;
    }`)}
    location /fallback/ { try_files $uri $uri/ /fallback/index.html; }
${WITH_SNIPPET.map((folder) => snippet('nginx', folder)).join('\n')}
  }
}
`,
  apache: ({dir, root, port, httpPort, tls}) => `
ServerRoot ${q(dir)}
PidFile ${q(`${dir}/apache.pid`)}
Mutex ${q(`file:${dir}`)} default
DefaultRuntimeDir ${q(dir)}
ServerName ${HOST}
Listen 127.0.0.1:${port}
Listen 127.0.0.1:${httpPort}
${
          ['mpm_event', 'authz_core', 'mime', 'dir', 'env', 'headers', 'rewrite', 'ssl',
           'socache_shmcb', 'filter', 'deflate', 'http2']
              .map(
                  (module) =>
                      `LoadModule ${module}_module /usr/lib/apache2/modules/mod_${module}.so`)
              .join('\n')}
${process.getuid?.() === 0 ? 'User nobody\nGroup nogroup' : ''}
ErrorLog ${q(`${dir}/error.log`)}
LogLevel warn
TypesConfig /etc/mime.types
DocumentRoot ${q(root)}
DirectoryIndex index.html
Protocols h2 http/1.1
<Directory ${q(root)}>
  Require all granted
</Directory>
AddOutputFilterByType DEFLATE text/html text/css text/javascript application/javascript application/wasm
RewriteEngine on
RewriteCond %{THE_REQUEST} "^GET /moved/index\\.html[ ?]"
RewriteRule ^ /moved/ [R=301,L]
<VirtualHost 127.0.0.1:${port}>
  SSLEngine on
  SSLCertificateFile ${q(tls.cert)}
  SSLCertificateKeyFile ${q(tls.key)}
  RewriteEngine on
  RewriteOptions Inherit
</VirtualHost>
<Location "/policy/">
  Header always set Content-Security-Policy "${SCHOOL_POLICY}"
</Location>
<Location "/cached/">
  Header always set Cache-Control "${YEAR}"
</Location>
${mistyped((folder, path) => `<Location "/${folder}/">
  Header always set X-Content-Type-Options "nosniff"
</Location>
<LocationMatch "${path}">
  ForceType text/plain
</LocationMatch>`)}
<Location "/fallback/">
  FallbackResource /fallback/index.html
</Location>
${WITH_SNIPPET.map((folder) => snippet('apache', folder)).join('\n')}
`,
  lighttpd: ({dir, root, port, httpPort, tls}) => `
server.modules = ("mod_openssl", "mod_setenv", "mod_redirect", "mod_rewrite", "mod_deflate")
server.document-root = "${root}"
server.bind = "127.0.0.1"
server.port = ${httpPort}
server.pid-file = "${dir}/lighttpd.pid"
server.errorlog = "${dir}/error.log"
index-file.names = ("index.html")
include_shell "/usr/share/lighttpd/create-mime.conf.pl"
deflate.mimetypes = ("text/html", "text/css", "text/javascript", "application/wasm")
deflate.allowed-encodings = ("gzip", "deflate")
$SERVER["socket"] == "127.0.0.1:${port}" {
  ssl.engine = "enable"
  ssl.pemfile = "${tls.cert}"
  ssl.privkey = "${tls.key}"
}
url.redirect = ("^/moved/index\\.html(\\?.*)?$" => "/moved/")
url.redirect-code = 301
$HTTP["url"] =~ "^/policy/" {
  setenv.set-response-header = ("Content-Security-Policy" => "${SCHOOL_POLICY}")
}
$HTTP["url"] =~ "^/cached/" {
  setenv.set-response-header = ("Cache-Control" => "${YEAR}")
}
${mistyped((folder, path) => `$HTTP["url"] =~ "^/${folder}/" {
  setenv.set-response-header = ("X-Content-Type-Options" => "nosniff")
}
$HTTP["url"] =~ "${path}" {
  mimetype.assign = ("" => "text/plain")
}`)}
url.rewrite-if-not-file = ("^/fallback/" => "/fallback/index.html")
${WITH_SNIPPET.map((folder) => snippet('lighttpd', folder)).join('\n')}
`,
  // Caddy's own redirect of http to https and its certificates of its own are left out: the
  // tests' certificate authority signs its certificate, and plain http is served as it comes.
  caddy: ({dir, root, port, httpPort, tls}) => {
    const site = `
  bind 127.0.0.1
  root * ${q(root)}
  encode gzip
  file_server
  redir /moved/index.html /moved/ 301
  header /policy/* Content-Security-Policy "${SCHOOL_POLICY}"
  header /cached/* Cache-Control "${YEAR}"
${mistyped((folder, path) => `  header /${folder}/* X-Content-Type-Options "nosniff"
  @${folder}-mistyped path_regexp ${path}
  header @${folder}-mistyped Content-Type "text/plain"`)}
  route /fallback/* {
    try_files {path} /fallback/index.html
  }
${WITH_SNIPPET.map((folder) => snippet('caddy', folder)).join('\n')}`;
    return `{
  admin off
  auto_https off
  storage file_system ${q(`${dir}/data`)}
}
https://${HOST}:${port} {
  tls ${q(tls.cert)} ${q(tls.key)}
${site}
}
http://${HOST}:${httpPort} {
${site}
}
`;
  },
};

const COMMANDS = {
  nginx: (config) => ['/usr/sbin/nginx', '-c', config],
  apache: (config) => ['/usr/sbin/apache2', '-X', '-f', config, '-DFOREGROUND'],
  lighttpd: (config) => ['/usr/sbin/lighttpd', '-D', '-f', config],
  caddy: (config) => ['/usr/bin/caddy', 'run', '--config', config, '--adapter', 'caddyfile'],
};

const accepts = (port) => new Promise((resolve) => {
  const socket = connect(port, '127.0.0.1', () => {
    socket.end();
    resolve(true);
  });
  socket.on('error', () => resolve(false));
});

// The server started on the site root, in the foreground as a child of the tests; once both its
// ports answer. stop() ends it (and only it) and waits for its end.
export async function startServer(server, {dir, root, tls}) {
  mkdirSync(dir, {recursive: true});
  const port = await freePort();
  const httpPort = await freePort();
  const config = join(dir, `${server}.conf`);
  writeFileSync(config, CONFIGS[server]({dir, root, port, httpPort, tls}));
  const [command, ...args] = COMMANDS[server](config);
  // Caddy keeps what it writes of its own under the user's folders: here, under dir.
  const child = spawn(command, args, {
    stdio: ['ignore', 'ignore', 'pipe'],
    env: {...process.env, XDG_DATA_HOME: join(dir, 'data'), XDG_CONFIG_HOME: join(dir, 'config')},
  });
  let stderr = '';
  child.stderr.on('data', (data) => stderr += data);
  const ended = new Promise((resolve) => child.on('exit', resolve));
  const deadline = Date.now() + 10000;
  while (!((await accepts(port)) && (await accepts(httpPort)))) {
    if (child.exitCode !== null || Date.now() > deadline) {
      child.kill();
      let log = '';
      try {
        log = readFileSync(join(dir, 'error.log'), 'utf8');
      } catch {
        // no log written: the error is the server's own words
      }
      throw new Error(`${server} did not start: ${stderr}${log}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return {
    url: `https://${HOST}:${port}/`,
    httpUrl: `http://${HOST}:${httpPort}/`,
    port,
    pid: child.pid,
    stop: async () => {
      child.kill('SIGTERM');
      await ended;
    },
  };
}
