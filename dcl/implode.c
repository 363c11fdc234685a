/* Compressor. The codes are fixed, so the exact bit cost of every literal and copy is known in
 * advance, and the cheapest stream is a shortest path over the input positions: from each
 * position a literal, or a copy of any length up to the longest repeat found there, where for
 * each length the nearest earlier copy is the cheapest. Positions are weighed in spans that end
 * where no weighed copy crosses, so settling the path there loses nothing.
 *
 * The best level finds every such copy with a binary tree over the dictionary and weighs every
 * length: its stream is the smallest the header allows (but for copies crossing the rare forced
 * end of a full span). The default level walks bounded hash chains, does not search well inside
 * copies already found and takes long copies whole; that keeps it several times faster for a
 * stream a little larger. */
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "dcl.h"
#include "dcl_internal.h"
#include "dcl_tables.h"

enum {
  DICT_MAX = 4096,
  SPAN = 1024,    /* most positions weighed together before the path must be settled */
  MAX_COPY = 516, /* classic decoders never see longer copies; stay within what they expect */
  LOOKAHEAD = DCL_MAX_LENGTH,
  SLIDE_SLACK = 256, /* the window slides down once this much is spare */
  WIN_SIZE = DICT_MAX + SLIDE_SLACK + SPAN + LOOKAHEAD + 8, /* 8: wide compares at the end */
  CHAIN_BITS = 12,                                          /* hash of the chain heads */
  TREE_BITS = 11,                                           /* hash of the tree roots */
  HASH2_BITS = 10,
  NEAR2 = 256, /* length-2 copies reach back at most this far */
  OUT_SIZE = 512,
  SWEEP_EVERY = 0x4000,
  STALE_AGE = 0x8000
};

/* How each level searches. */
typedef struct {
  uint16_t tree;       /* 1: the binary tree, which finds every copy; 0: hash chains */
  uint16_t depth;      /* tree nodes or chain entries visited per position */
  uint16_t near2;      /* length-2 chain entries tried */
  uint16_t nice;       /* a copy this long is taken whole without weighing the others */
  uint16_t relax_all;  /* lengths up to this are all weighed; longer ones per length code */
  uint16_t cover_len;  /* a copy at least this long covers the positions inside it ... */
  uint16_t cover_tail; /* ... but its last ones: there only its continuation is weighed */
} level_params;

static const level_params levels[] = {
    /* DCL_LEVEL_DEFAULT. Chains are short in text; the depth is for executables, where one
     * 3-byte string can recur hundreds of times within the dictionary. */
    {0, 1024, 8, 32, 15, 4, 3},
    /* DCL_LEVEL_BEST: every copy, every length, nothing taken whole. */
    {1, DICT_MAX, NEAR2, MAX_COPY + 1, MAX_COPY, MAX_COPY + 1, 0},
};

/* Hash heads, chain and tree links hold positions modulo 65536. An entry is live while its age
 * (current position minus entry, modulo 65536) is within the dictionary. Hash heads can sit
 * unused for long, so a periodic sweep re-marks the stale ones before their age could wrap
 * around to look young. A link is written when its position joins and read only while that
 * position is live, so what it points to is at most a little older than a swept head: links
 * need neither sweeping nor clearing. */
typedef struct {
  dcl_read_fn read;
  dcl_write_fn write;
  void *param;
  uint64_t bits;
  unsigned nbits, out_len;
  unsigned binary, dict_bits, dict_size;
  uint32_t base; /* stream position of win[0] */
  uint32_t end;  /* stream position just past the data in win */
  uint32_t next_sweep;
  int eof;
  level_params lv;
  union {
    struct {
      uint16_t head[1u << CHAIN_BITS];
      uint16_t prev[DICT_MAX];
    } chain;
    struct {
      uint16_t head[1u << TREE_BITS];
      uint16_t node[2 * DICT_MAX]; /* per position: smaller and larger subtree */
    } tree;
  } find;
  uint16_t head2[1u << HASH2_BITS];
  uint16_t prev2[NEAR2];
  uint16_t price[SPAN + 1]; /* bits to reach a span offset */
  uint32_t step[SPAN + 1];  /* last token on the cheapest way there; reused for the path */
  uint8_t len_cost[DCL_MAX_LENGTH + 1]; /* bits of flag and length code for each copy length */
  uint8_t out[OUT_SIZE];
  uint8_t win[WIN_SIZE];
} implode_state;

_Static_assert(sizeof(implode_state) + _Alignof(implode_state) - 1 <= DCL_IMPLODE_WORK_SIZE,
               "implode state must fit the classic work area");
/* A span's price fits 16 bits: at most 14 bits per position. */
_Static_assert(SPAN * 14 < 0xFFFF, "span prices must fit 16 bits");

#define TOKEN(len, dist) ((uint32_t)(len) | (uint32_t)(dist) << 10)
#define TOKEN_LEN(t) ((t)&0x3FFu)
#define TOKEN_DIST(t) ((t) >> 10)

static unsigned length_index(unsigned len) {
  if (len < 10) return len - 2;
  unsigned li = 7;
  for (unsigned v = len - 8; v > 1; v >>= 1) li++;
  return li;
}

static inline unsigned hash3(const uint8_t *p, unsigned bits) {
  uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16;
  return (v * 2654435761u) >> (32 - bits);
}

static inline unsigned hash2(const uint8_t *p) {
  uint32_t v = (uint32_t)p[0] | (uint32_t)p[1] << 8;
  return (v * 2654435761u) >> (32 - HASH2_BITS);
}

static inline void put_bits(implode_state *s, unsigned n, unsigned value) {
  s->bits |= (uint64_t)value << s->nbits;
  s->nbits += n;
}

static void flush_out(implode_state *s) {
  unsigned int size = s->out_len;
  if (size) s->write((char *)s->out, &size, s->param);
  s->out_len = 0;
}

/* Moves whole 32-bit groups to the output buffer; a token adds at most 30 bits, so calling this
 * after every token keeps the accumulator below 64 bits. */
static inline void drain(implode_state *s) {
  if (s->nbits >= 32) {
    uint32_t word = (uint32_t)s->bits;
    uint8_t *o = s->out + s->out_len;
    o[0] = (uint8_t)word;
    o[1] = (uint8_t)(word >> 8);
    o[2] = (uint8_t)(word >> 16);
    o[3] = (uint8_t)(word >> 24);
    s->out_len += 4;
    s->bits >>= 32;
    s->nbits -= 32;
    if (s->out_len > OUT_SIZE - 4) flush_out(s);
  }
}

/* Writes out the last bits, the unused high bits of the last byte as zeros. */
static void finish_out(implode_state *s) {
  while (s->nbits > 0) {
    s->out[s->out_len++] = (uint8_t)s->bits;
    s->bits >>= 8;
    s->nbits = s->nbits > 8 ? s->nbits - 8 : 0;
    if (s->out_len == OUT_SIZE) flush_out(s);
  }
  flush_out(s);
}

static inline void emit_literal(implode_state *s, unsigned byte) {
  if (s->binary)
    put_bits(s, 9, byte << 1);
  else
    put_bits(s, 1 + dcl_ascii_bits[byte], (unsigned)dcl_ascii_code[byte] << 1);
  drain(s);
}

static void emit_copy(implode_state *s, unsigned len, unsigned dist) {
  unsigned li = length_index(len);
  put_bits(s, 1, 1);
  put_bits(s, dcl_len_bits[li], dcl_len_code[li]);
  put_bits(s, dcl_len_extra[li], len - dcl_len_base[li]);
  unsigned low_bits = len == 2 ? 2 : s->dict_bits;
  unsigned high = (dist - 1) >> low_bits;
  put_bits(s, dcl_dist_bits[high], dcl_dist_code[high]);
  put_bits(s, low_bits, (dist - 1) & ((1u << low_bits) - 1));
  drain(s);
}

static void sweep(uint16_t *table, unsigned count, uint32_t now) {
  uint16_t stale = (uint16_t)(now - STALE_AGE);
  for (unsigned i = 0; i < count; i++)
    table[i] = (uint16_t)(now - table[i]) > DICT_MAX ? stale : table[i];
}

/* A copy found at a position; a position has at most one per length from 3 to MAX_COPY, plus
 * the one a dictionary back. */
typedef struct {
  uint16_t len, dist;
} match;
#define MAX_FOUND (MAX_COPY - 1)

static inline uint64_t load64(const uint8_t *p) {
  uint64_t v;
  memcpy(&v, p, sizeof v);
  return v;
}

/* Length of the common prefix of a and b from n on, at most limit. */
static inline unsigned match_length(const uint8_t *a, const uint8_t *b, unsigned n,
                                    unsigned limit) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  /* Eight bytes at a time; the lowest differing byte is the first mismatch. The window keeps
   * eight readable bytes past its data for the last step. */
  while (n < limit) {
    uint64_t diff = load64(a + n) ^ load64(b + n);
    if (diff) {
      n += (unsigned)(__builtin_ctzll(diff) >> 3);
      return n < limit ? n : limit;
    }
    n += 8;
  }
  return limit;
#else
  while (n < limit && a[n] == b[n]) n++;
  return n;
#endif
}

/* Inserts stream position pos into the tree of its 3-byte hash and collects, in order of growing
 * length, the copies of length 3 or more that are longer than every nearer one: for each length,
 * the nearest copy. The tree is ordered by the strings that start at its positions (compared up
 * to `limit` bytes) and every node is newer than the nodes below it, so the path from the root
 * toward pos's place passes the newest position of every group that shares a prefix with pos.
 * Must run for every position in order, with at least 3 bytes left. */
static unsigned tree_insert(implode_state *s, uint32_t pos, unsigned limit, unsigned depth,
                            match *found) {
  const uint8_t *p = s->win + (pos - s->base);
  unsigned h = hash3(p, TREE_BITS);
  uint16_t cand = s->find.tree.head[h];
  s->find.tree.head[h] = (uint16_t)pos;

  /* Where the next node of each side hangs, and how long a prefix that side shares with pos.
   * The walk selects rather than branches on each comparison: its outcome is unpredictable. */
  uint16_t *smaller = &s->find.tree.node[2 * (pos % DICT_MAX)], *larger = smaller + 1;
  unsigned len_smaller = 0, len_larger = 0;
  unsigned best = 2, count = 0;
  /* A slot is reused once its position is DICT_MAX old, so the tree reaches 4095 back. */
  unsigned reach = s->dict_size < DICT_MAX ? s->dict_size : DICT_MAX - 1;
  uint16_t none = (uint16_t)(pos - STALE_AGE);

  for (;;) {
    unsigned age = (uint16_t)(pos - cand);
    if (age == 0 || age > reach || depth-- == 0) {
      *smaller = *larger = none;
      break;
    }
    const uint8_t *q = p - age;
    unsigned len = len_smaller < len_larger ? len_smaller : len_larger;
    len = match_length(q, p, len, limit);
    /* Kept only when longer than every nearer copy; written always, to save a branch. */
    found[count].len = (uint16_t)len;
    found[count].dist = (uint16_t)age;
    count += len > best;
    best = len > best ? len : best;
    uint16_t *node = &s->find.tree.node[2 * (cand % DICT_MAX)];
    if (len == limit) {
      /* Equal as far as compared: pos takes the older node's place and children. */
      *smaller = node[0];
      *larger = node[1];
      break;
    }
    /* A smaller string hangs on the smaller side; its larger subtree is searched next. */
    int is_smaller = q[len] < p[len];
    *(is_smaller ? smaller : larger) = cand;
    smaller = is_smaller ? node + 1 : smaller;
    larger = is_smaller ? larger : node;
    len_smaller = is_smaller ? len : len_smaller;
    len_larger = is_smaller ? len_larger : len;
    cand = node[is_smaller];
  }

  /* The slot the tree cannot use: a copy exactly the largest dictionary back. */
  if (s->dict_size == DICT_MAX && pos - s->base >= DICT_MAX) {
    const uint8_t *q = p - DICT_MAX;
    if (best < limit && q[best] == p[best]) {
      unsigned len = match_length(q, p, 0, limit);
      if (len > best) {
        found[count].len = (uint16_t)len;
        found[count].dist = DICT_MAX;
        count++;
      }
    }
  }
  return count;
}

/* Adds pos to the chain of its 3-byte hash and walks that chain, nearest first, collecting the
 * copies of length 3 or more that are longer than every nearer one. Stops at a copy of `nice`
 * bytes. */
static unsigned chain_search(implode_state *s, uint32_t pos, unsigned limit, unsigned depth,
                             unsigned nice, match *found) {
  const uint8_t *p = s->win + (pos - s->base);
  unsigned best = 2, count = 0, last_age = 0;
  /* pos takes the chain slot of the position a dictionary back, where the walk ends anyway. */
  unsigned h = hash3(p, CHAIN_BITS);
  uint16_t cand = s->find.chain.head[h];
  s->find.chain.prev[pos % DICT_MAX] = cand;
  s->find.chain.head[h] = (uint16_t)pos;
  while (depth--) {
    unsigned age = (uint16_t)(pos - cand);
    if (age <= last_age || age > s->dict_size) break;
    last_age = age;
    const uint8_t *q = p - age;
    /* Only a copy that also matches one byte past the best so far can beat it. */
    if (q[best] == p[best] && q[0] == p[0]) {
      unsigned len = match_length(q, p, 0, limit);
      if (len > best) {
        found[count].len = (uint16_t)len;
        found[count].dist = (uint16_t)age;
        count++;
        best = len;
        if (len >= nice || len == limit) break;
      }
    }
    cand = s->find.chain.prev[cand % DICT_MAX];
  }
  return count;
}

/* Adds pos to the chain of its 3-byte hash. */
static void chain_insert(implode_state *s, uint32_t pos) {
  unsigned h = hash3(s->win + (pos - s->base), CHAIN_BITS);
  s->find.chain.prev[pos % DICT_MAX] = s->find.chain.head[h];
  s->find.chain.head[h] = (uint16_t)pos;
}

/* The nearest length-2 copy within reach (0 if none) after adding pos to the chain. */
static unsigned near2_insert(implode_state *s, uint32_t pos, unsigned tries) {
  const uint8_t *p = s->win + (pos - s->base);
  unsigned h = hash2(p);
  uint16_t cand = s->head2[h];
  s->prev2[pos % NEAR2] = cand;
  s->head2[h] = (uint16_t)pos;
  unsigned last_age = 0;
  while (tries--) {
    unsigned age = (uint16_t)(pos - cand);
    if (age <= last_age || age > NEAR2) break;
    const uint8_t *q = p - age;
    if (q[0] == p[0] && q[1] == p[1]) return age;
    last_age = age;
    cand = s->prev2[cand % NEAR2];
  }
  return 0;
}

static void sweep_all(implode_state *s, uint32_t pos) {
  if (s->lv.tree) {
    sweep(s->find.tree.head, 1u << TREE_BITS, pos);
  } else {
    sweep(s->find.chain.head, 1u << CHAIN_BITS, pos);
  }
  sweep(s->head2, 1u << HASH2_BITS, pos);
  s->next_sweep += SWEEP_EVERY;
}

static inline void sweep_if_due(implode_state *s, uint32_t pos) {
  if (pos == s->next_sweep) sweep_all(s, pos);
}

/* Adds a position that is not weighed (inside a copy taken whole). */
static void skip_position(implode_state *s, uint32_t pos) {
  match found[MAX_FOUND];
  sweep_if_due(s, pos);
  uint32_t left = s->end - pos;
  if (left >= 3) {
    if (s->lv.tree)
      tree_insert(s, pos, left < MAX_COPY ? left : MAX_COPY, s->lv.depth, found);
    else
      chain_insert(s, pos);
  }
  if (left >= 2) near2_insert(s, pos, 0);
}

/* Keeps the cheaper of the known way to span offset `to` and one that costs `price` and ends
 * with `token`. Selects rather than branches: which way wins is unpredictable. */
static inline void relax(implode_state *s, unsigned to, uint32_t price, uint32_t token) {
  uint32_t old = s->price[to];
  uint32_t take = 0u - (uint32_t)(price < old); /* all ones when the new way is cheaper */
  s->price[to] = (uint16_t)(old ^ ((old ^ price) & take));
  s->step[to] ^= (s->step[to] ^ token) & take;
}

/* Emits the cheapest tokens that reach span offset `upto` from the span start at `start`. */
static void emit_path(implode_state *s, uint32_t start, unsigned upto) {
  /* Walk back from the end, turning "token ending here" into "token starting here". */
  uint32_t *step = s->step;
  uint32_t t = step[upto];
  for (unsigned j = upto; j > 0;) {
    unsigned from = j - TOKEN_LEN(t);
    uint32_t before = step[from];
    step[from] = t;
    t = before;
    j = from;
  }
  const uint8_t *p = s->win + (start - s->base);
  for (unsigned i = 0; i < upto;) {
    t = step[i];
    unsigned len = TOKEN_LEN(t);
    if (len == 1)
      emit_literal(s, p[i]);
    else
      emit_copy(s, len, TOKEN_DIST(t));
    i += len;
  }
}

/* Weighs positions from `start` until, past half the span, every way forward passes one position
 * (no copy weighed so far crosses it), or until the span is full, and emits the cheapest way
 * there. Returns the number of input bytes encoded. */
static unsigned parse_span(implode_state *s, uint32_t start) {
  const unsigned n = s->end - start < SPAN ? s->end - start : SPAN;
  const level_params lv = s->lv;
  const uint8_t *const here_p = s->win + (start - s->base);
  uint16_t *const price = s->price;
  match found[MAX_FOUND];
  unsigned reached = 0;                   /* furthest offset any weighed token ends at */
  unsigned cover_end = 0, cover_dist = 0; /* the copy whose inside is not searched */

  price[0] = 0;
  memset(price + 1, 0xFF, n * sizeof *price);

  for (unsigned i = 0; i < n; i++) {
    if (i == reached && i >= SPAN / 2) {
      /* Nothing weighed jumps over i, so every cheapest way passes it: settle here exactly.
       * Not earlier in the span, so that spans stay long and cheap. */
      emit_path(s, start, i);
      return i;
    }
    const uint32_t pos = start + i;
    const uint8_t *const p = here_p + i;
    const uint32_t left = s->end - pos;
    const unsigned limit = left < MAX_COPY ? left : MAX_COPY;
    unsigned count = 0, near2 = 0;

    sweep_if_due(s, pos);
    if (i + lv.cover_tail < cover_end) {
      /* Well inside a copy found earlier its continuation is known and a better copy is
       * rare: only that continuation is weighed. The chains still take the position. */
      found[0].len = (uint16_t)(cover_end - i < limit ? cover_end - i : limit);
      found[0].dist = (uint16_t)cover_dist;
      count = 1;
      if (!lv.tree && left >= 3) chain_insert(s, pos);
      if (left >= 2) near2_insert(s, pos, 0);
    } else {
      if (left >= 3) {
        if (lv.tree) {
          count = tree_insert(s, pos, limit, lv.depth, found);
        } else {
          count = chain_search(s, pos, limit, lv.depth, lv.nice, found);
        }
      }
      if (left >= 2) {
        /* The nearest longer copy serves for length 2 as well when no nearer one is wanted. */
        int known = !lv.tree && count && found[0].dist <= NEAR2;
        near2 = near2_insert(s, pos, known ? 0 : lv.near2);
        if (known) near2 = found[0].dist;
      }
      if (count && found[count - 1].len >= lv.cover_len && i + found[count - 1].len > cover_end) {
        cover_end = i + found[count - 1].len;
        cover_dist = found[count - 1].dist;
      }
    }

    if (count && found[count - 1].len >= lv.nice) {
      /* A long copy: settle the way here and take it whole. */
      unsigned len = found[count - 1].len;
      emit_path(s, start, i);
      emit_copy(s, len, found[count - 1].dist);
      for (unsigned k = 1; k < len; k++) skip_position(s, pos + k);
      return i + len;
    }

    const uint32_t cost = price[i];
    const unsigned room = n - i;
    relax(s, i + 1, cost + (s->binary ? 9u : 1u + dcl_ascii_bits[*p]), TOKEN(1, 0));
    unsigned top = 1;
    if (near2 && room >= 2) {
      relax(s, i + 2, cost + s->len_cost[2] + dcl_dist_bits[(near2 - 1) >> 2] + 2, TOKEN(2, near2));
      top = 2;
    }
    unsigned len = 3;
    for (unsigned k = 0; k < count && len <= room; k++) {
      unsigned dist = found[k].dist;
      uint32_t base = cost + s->dict_bits + dcl_dist_bits[(dist - 1) >> s->dict_bits];
      unsigned last = found[k].len < room ? found[k].len : room;
      unsigned all = last < lv.relax_all ? last : lv.relax_all;
      for (; len <= all; len++) relax(s, i + len, base + s->len_cost[len], TOKEN(len, dist));
      /* Past that the default level tries only the longest length of each length code: ending
       * a long copy early rarely pays, and every try costs time. */
      while (len <= last) {
        unsigned li = length_index(len);
        unsigned code_end = li + 1 < DCL_LEN_SYMBOLS ? dcl_len_base[li + 1] - 1u : last;
        len = code_end < last ? code_end : last;
        relax(s, i + len, base + s->len_cost[len], TOKEN(len, dist));
        len++;
      }
      top = last;
    }
    if (i + top > reached) reached = i + top;
  }
  emit_path(s, start, n);
  return n;
}

/* Reads until the window holds a span plus look-ahead past `cur`, or the input ends. */
static void fill(implode_state *s, uint32_t cur) {
  uint32_t want = cur + SPAN + LOOKAHEAD;
  while (!s->eof && s->end < want) {
    unsigned room = WIN_SIZE - 8 - (s->end - s->base);
    unsigned int size = room;
    unsigned int got = s->read((char *)s->win + (s->end - s->base), &size, s->param);
    if (got == 0) {
      s->eof = 1;
      break;
    }
    s->end += got < room ? got : room; /* never trust a callback past our buffer */
  }
  /* Wide compares may look past the data; keep what they see defined. */
  memset(s->win + (s->end - s->base), 0, 8);
}

unsigned int DCL_CDECL dcl_implode_level(dcl_read_fn read_buf, dcl_write_fn write_buf,
                                         char *work_buf, void *param, unsigned int *type,
                                         unsigned int *dsize, unsigned int level) {
  if (read_buf == NULL || write_buf == NULL || work_buf == NULL) return DCL_ABORT;
  if (dsize == NULL || (*dsize != 1024 && *dsize != 2048 && *dsize != 4096))
    return DCL_INVALID_DICTSIZE;
  if (type == NULL || (*type != DCL_BINARY && *type != DCL_ASCII)) return DCL_INVALID_MODE;
  if (level > DCL_LEVEL_BEST) return DCL_INVALID_LEVEL;

  implode_state *s = (implode_state *)dcl_align_work(work_buf, _Alignof(implode_state));
  s->read = read_buf;
  s->write = write_buf;
  s->param = param;
  s->bits = 0;
  s->nbits = 0;
  s->out_len = 0;
  s->binary = *type == DCL_BINARY;
  s->dict_size = *dsize;
  s->dict_bits = *dsize == 1024 ? 4 : *dsize == 2048 ? 5 : 6;
  s->base = 0;
  s->end = 0;
  s->eof = 0;
  s->next_sweep = SWEEP_EVERY;
  s->lv = levels[level];
  /* Start every head as long dead; sweeps keep it so. */
  uint16_t dead = (uint16_t)(0u - STALE_AGE);
  if (s->lv.tree) {
    for (unsigned i = 0; i < (1u << TREE_BITS); i++) s->find.tree.head[i] = dead;
  } else {
    for (unsigned i = 0; i < (1u << CHAIN_BITS); i++) s->find.chain.head[i] = dead;
  }
  for (unsigned i = 0; i < (1u << HASH2_BITS); i++) s->head2[i] = dead;

  for (unsigned len = 2; len <= DCL_MAX_LENGTH; len++) {
    unsigned li = length_index(len);
    s->len_cost[len] = (uint8_t)(1 + dcl_len_bits[li] + dcl_len_extra[li]);
  }

  s->out[0] = (uint8_t)*type;
  s->out[1] = (uint8_t)s->dict_bits;
  s->out_len = 2;

  uint32_t cur = 0;
  for (;;) {
    fill(s, cur);
    if (cur == s->end) break;
    cur += parse_span(s, cur);
    /* Keep a full dictionary of history before cur and slide the rest down. */
    if (cur - s->base > DICT_MAX + SLIDE_SLACK) {
      uint32_t drop = cur - DICT_MAX - s->base;
      memmove(s->win, s->win + drop, s->end - s->base - drop);
      s->base += drop;
    }
  }

  put_bits(s, 1, 1);
  put_bits(s, dcl_len_bits[15], dcl_len_code[15]);
  put_bits(s, 8, DCL_END_LENGTH - dcl_len_base[15]);
  /* Decoders of the classic library reject a first read of 4 bytes or fewer, which is all an
   * empty input gives; a trailing zero byte after the end marker is ignored by every decoder. */
  if (cur == 0) put_bits(s, 8, 0);
  finish_out(s);
  return DCL_OK;
}

unsigned int DCL_CDECL dcl_implode(dcl_read_fn read_buf, dcl_write_fn write_buf, char *work_buf,
                                   void *param, unsigned int *type, unsigned int *dsize) {
  return dcl_implode_level(read_buf, write_buf, work_buf, param, type, dsize, DCL_LEVEL_DEFAULT);
}
