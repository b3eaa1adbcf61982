// Dense and sparse switches: tableswitch with negative bounds and gaps,
// lookupswitch with negative and far-apart keys, a String switch (hash
// lookup followed by a tableswitch, with two strings of equal hash) and a
// char switch.
public class Switches {
    static String dense(int d) {
        switch (d) {
        case -2: return "minus two";
        case -1: return "minus one";
        case 0: return "zero";
        case 1: return "one";
        case 3: return "three";
        case 4:
        case 5: return "four or five";
        default: return "other";
        }
    }

    static int sparse(int k) {
        int r = 0;
        switch (k) {
        case -1000000: r = 1; break;
        case -5: r = 2; break;
        case 7: r = 3;  // falls through
        case 1000: r += 4; break;
        case 123456789: r = 5; break;
        default: r = -1;
        }
        return r;
    }

    static int single(int k) {
        switch (k) {
        case 42: return 1;
        default: return 0;
        }
    }

    static String word(String s) {
        switch (s) {
        case "alpha": return "A";
        case "beta": return "B";
        case "gamma": return "G";
        case "Aa": return "hash Aa";   // "Aa" and "BB" share a hash code
        case "BB": return "hash BB";
        default: return "?";
        }
    }

    static int vowel(char c) {
        switch (c) {
        case 'a': return 1;
        case 'e': return 2;
        case 'i': return 3;
        case 'o': return 4;
        case 'u': return 5;
        default: return 0;
        }
    }

    static int nested(int a, int b) {
        switch (a) {
        case 1:
            switch (b) {
            case -1: return 11;
            case 100: return 12;
            default: return 13;
            }
        case 2: return 20;
        default: return 30;
        }
    }

    public static void main(String[] args) {
        for (int i = -4; i <= 7; i++)
            System.out.println("dense " + i + " " + dense(i));
        int[] keys = {-1000000, -5, 0, 7, 1000, 123456789, -123456789};
        for (int k : keys)
            System.out.println("sparse " + k + " " + sparse(k));
        System.out.println("single " + single(42) + single(41));
        String[] words = {"alpha", "beta", "gamma", "Aa", "BB", "delta", ""};
        for (String w : words)
            System.out.println("word '" + w + "' " + word(w));
        String letters = "abeiouxz";
        for (int i = 0; i < letters.length(); i++)
            System.out.println("vowel " + letters.charAt(i) + " " + vowel(letters.charAt(i)));
        System.out.println("nested " + nested(1, -1) + " " + nested(1, 100) + " "
                + nested(1, 5) + " " + nested(2, 0) + " " + nested(9, 9));
    }
}
